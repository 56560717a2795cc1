#pragma once

#include "adb/packagelisting.h"

#include <QAbstractTableModel>
#include <QList>

// The package window's table: the device's package names in listing order,
// of which those that pass the filter are rows. Column 0 is the name
// (tvName), column 1 the remove button (tvButton; no data of its own).
// Filtering resets the model; it costs one LIKE match per name. Main thread only.
class TPackageTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        NameColumn = 0,
        ButtonColumn = 1,
        ColumnCount = 2,
    };

    explicit TPackageTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces every package (no row shown for a name the filter hides).
    void SetPackages(const QStringList& names);
    void Clear();
    void SetFilter(const TPackageFilter& filter);
    const TPackageFilter& Filter() const { return m_filter; }

    // Every package, shown or not.
    qsizetype PackageCount() const { return m_packages.Count(); }
    // The name of a shown row; "" for a row that does not exist.
    QString Name(int row) const;
    // The shown row of `name`, or -1.
    int RowOf(const QString& name) const;
    // Takes the package off the list (whether its row is shown or not).
    void RemovePackage(const QString& name);

private:
    void Refilter();

    TPackageList m_packages;
    TPackageFilter m_filter;
    QList<qsizetype> m_shown;
};
