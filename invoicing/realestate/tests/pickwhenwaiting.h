#pragma once

#include <QString>
#include <QTimer>

// Picks the row whose field holds value (the first row for "") from the pick
// list *list once it waits; cancels the list when no row holds it.
template <class List>
void pickWhenWaiting(List **list, const QString &field, const QString &value)
{
    QTimer::singleShot(0, [list, field, value] {
        List *l = *list;
        if (!l || !l->Waiting())
            return;
        for (int r = 0; r < l->Model()->rowCount(); ++r)
            if (value.isEmpty() || l->Model()->Value(r, field) == value) {
                l->SetCurrentRow(r);
                l->Pick();
                return;
            }
        l->Cancel();
    });
}
