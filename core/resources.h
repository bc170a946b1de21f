#pragma once

#include <QString>

// Registers the core library's resources (fixed SQL scripts); programs call it
// once before reading ":/sql/...". Linking a static library does not do it.
void InitCoreResources();
// The text of a fixed script such as "schema.sql"; empty when missing.
QString CoreSqlScript(const QString &name);
