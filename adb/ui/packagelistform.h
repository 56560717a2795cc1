#pragma once

#include <QDialog>
#include <QString>

class IPackageListHost;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class QToolButton;
class TPackageTableModel;
class TWorkerThreads;
struct TPackageListing;

// The package window ("패키지 제거 — Pixel_7 (emulator-5554)"): lists the
// packages of the device selected when it opens (and only of that one),
// hides the system packages when asked, narrows the list at every keystroke
// in the filter box (case kept, LIKE "%text%") and removes the focused
// package after a question. The listing runs on a worker thread while the
// info box shows; the row goes only when the bridge reported success. Opened
// modally by the uninstall command, which deletes it when it closes. Main
// thread only.
class TPackageListForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 489;
    static constexpr int ClientHeight = 568;

    // `host` must outlive the window.
    TPackageListForm(IPackageListHost* host, QWidget* owner);
    ~TPackageListForm() override;

    QLineEdit* const edtFilterPackage;
    QCheckBox* const chkExcludeSystemPackage;
    QTableView* const TableView;
    QAction* const actUninstallPackage;
    QAction* const actClose;
    QAction* const actRefresh;
    // Fires once, 10 ms after creation: the first listing.
    QTimer* const tmrStart;

    TPackageTableModel* Model() const { return m_model; }
    // The footer under the name column: "패키지 : N".
    QString FooterText() const;
    bool IsLoading() const { return m_loading; }
    bool IsUninstalling() const { return m_uninstalling; }
    // The package of the focused row; "" when no row is focused.
    QString FocusedPackage() const;

    // The device the window lists and removes on, fixed when it opens.
    QString Serial() const { return m_serial; }
    // The window has been closed (it may still exist until its opener deletes it).
    bool IsClosed() const { return m_closed; }

    // Time limit of the listing in seconds; the command's own 30 s unless changed (tests).
    void SetListingTimeLimit(int seconds) { m_listingTimeLimit = seconds; }

    void done(int result) override;

public Q_SLOTS:
    void actRefreshExecute();
    void actUninstallPackageExecute();
    void actCloseExecute();

Q_SIGNALS:
    // A listing has been shown (also an empty one).
    void PackagesLoaded();
    // An uninstall asked for from this window has ended.
    void UninstallFinished(const QString& name, bool success);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void tmrStartTimer();
    void chkExcludeSystemPackagePropertiesChange();
    void edtFilterPackagePropertiesChange();
    void edtFilterPackagePropertiesButtonClick();
    bool edtFilterPackageKeyDown(int key);
    bool TableViewKeyDown(int key);
    void TableViewCellDblClick(const QModelIndex& index);
    void LoadPackageList();
    void PackageListLoaded(const TPackageListing& listing);
    void UninstallFocusedPackage();
    void UninstallEnded(const QString& name, bool success);

    void FocusRow(const QString& preferred);
    void UpdateFooter();
    void UpdateActions();

    IPackageListHost* m_host;
    const QString m_serial;
    TPackageTableModel* m_model;
    TWorkerThreads* m_workers;
    QLabel* m_footer;
    QToolButton* m_refreshButton;
    int m_listingTimeLimit = -1;
    // From creation until the end of the first show: filter changes build no
    // filter, and the refresh leaves the focus alone.
    bool FIsFormCreating = true;
    bool m_loading = false;
    bool m_uninstalling = false;
    bool m_closed = false;
};
