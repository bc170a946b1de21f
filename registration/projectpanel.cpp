/*
 * Lets the page being left veto a tab change, and puts the old tab back if it does.
 */
#include "projectpanel.h"

#include <QTabWidget>

bool AcceptProjectTabChange(QTabWidget *tabs, int index, int &current, bool &restoring,
                            const std::function<bool(int from)> &leave)
{
    if (restoring)
        return false;
    if (!leave(current)) {
        // setCurrentIndex emits currentChanged at once, so a slot that calls this again gets false
        // instead of a second question.
        restoring = true;
        tabs->setCurrentIndex(current);
        restoring = false;
        return false;
    }
    current = index;
    return true;
}
