/*
 * Undo and redo move a position through one list of snapshots, which is never empty, so the
 * position is always valid.
 */
#include "qbundo.h"

void DesignHistory::reset(const QString &current)
{
    states_ = QStringList{current};
    position_ = 0;
}

bool DesignHistory::record(const QString &current)
{
    if (current == states_.at(position_))
        return false;
    while (states_.size() > position_ + 1)
        states_.removeLast();
    states_.append(current);
    // 200 steps lie between 201 states, so a 202nd state pushes out the first.
    if (states_.size() > kLimit + 1)
        states_.removeFirst();
    position_ = int(states_.size()) - 1;
    return true;
}

QString DesignHistory::undo()
{
    if (canUndo())
        --position_;
    return states_.at(position_);
}

QString DesignHistory::redo()
{
    if (canRedo())
        ++position_;
    return states_.at(position_);
}
