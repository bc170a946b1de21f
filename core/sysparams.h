#pragma once

#include <QString>

// Settings table BM_XTQXKZ (module MKBM + code BLBM, value BLZ).

// Scrambled values (unit identity, permissions, bureau control values): "0"
// when unset, stored twice or unreadable.
QString GetSysParam(const QString &module, const QString &code);
QString GetSysParam(int module, const QString &code);
bool SetSysParam(const QString &module, const QString &code, const QString &value);

// Plain values (exchange values, flags and ratios).
QString GetSysParamPlain(int module, const QString &code);
bool TryGetSysParamPlain(int module, const QString &code, QString &value);
// Updates an existing row only; a missing row is not created (and is no failure).
bool SetSysParamPlain(int module, const QString &code, const QString &value);

// The reversible scrambler of setting values: only characters 33-127 survive.
QString EncryptStr(const QString &text);
QString DecryptStr(const QString &text);

// Fills UnitInfo (or, with twin true, UnitInfoTwin with the twin's message).
void LoadUnitInfo(bool twin = false);

// config.ini in ProgramDir.
void ReadDbConfig();
bool WriteConfigString(const QString &section, const QString &key, const QString &value);
bool ReadAutoUpgradeFlag();
QString ReadLastLogin();
void WriteLastLogin(const QString &login);
