/*
 * Maps a mode number to its form's callbacks; the table is a function-local static, so it exists
 * before the first registration, whichever that is.
 */
#include "declarationschedules.h"

#include <QHash>

namespace {
QHash<int, DeclarationScheduleForm> &Table()
{
    static QHash<int, DeclarationScheduleForm> forms;
    return forms;
}
}  // namespace

void RegisterDeclarationSchedule(int mode, const DeclarationScheduleForm &form)
{
    Table().insert(mode, form);
}

const DeclarationScheduleForm *FindDeclarationSchedule(int mode)
{
    const auto it = Table().constFind(mode);
    // The pointer leads into the hash, so don't keep it across a later registration.
    return it == Table().constEnd() ? nullptr : &it.value();
}
