#pragma once

#include <QString>

// The update check's connection values as the settings keep them: Base64
// text of the RC4 cipher of the value's UTF-8 bytes, keyed by SHA-1 of the
// program's pass phrase. Each value starts a fresh key stream. Any thread.

QString EncipherSetting(const QString& plain);
// The plain value; empty for an empty, damaged or foreign value (not Base64,
// or not UTF-8 once deciphered).
QString DecipherSetting(const QString& stored);
