#pragma once

#include <QString>

// Asks the bureau (transaction "1922", relay library) whether the unit runs
// the on-line edition. The tax office of the question is the setting
// EditionQueryOfficeCode. True with the status character of the reply; false
// with the library's message when the call fails or the reply is empty.
bool QueryEditionOnline(const QString &login, const QString &body, const QString &enterpriseCode, QString &message,
                        QString &status);
