#pragma once

#include <QString>

// Operator passwords are stored as salted one-way hashes (argon2id). A stored
// value that is not such a hash is taken as the password itself (rows of an
// installed database or of an edition migration), so old rows still log in.
QString HashPassword(const QString &password);
bool CheckPassword(const QString &password, const QString &stored);
bool IsPasswordHash(const QString &stored);
