#pragma once

#include <QString>

#include "systemsettings.h"

// The automatic upgrade through the upgrade kit (platform/upgradekit): offered
// when the login dialog is created and run before every request of the exchange
// operating right. When the kit starts an upgrade the program ends at once, so
// that the kit can replace its files.

// The managing tax office's code for the kit, six characters: the first six of
// 100/swjbm, or the DefaultOfficeCode setting when that is shorter.
QString GetUpgradeOfficeCode();

// One call of the kit. False: an upgrade has started and the program must end
// now. True: go on; message then says why nothing was started (empty when the
// kit simply had nothing to do).
bool CallUpgradeKit(QString &message);

// CallUpgradeKit; when an upgrade started the program ends (false); a reason
// is shown as a warning ("自动升级失败:"); the application is brought to the
// foreground again. True when the program goes on.
bool RunAutoUpgrade();

// The login's offer: with [general] autoUpgrade on, asks "是否远程连接省地税局
// 服务器，进行自动升级？" and on Yes runs the upgrade. True when the program goes on.
bool OfferAutoUpgrade();

// The kit's settings, UpgradeKitLibrary and DefaultOfficeCode, are in
// systemsettings.h.
