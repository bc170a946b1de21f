#pragma once

#include <QString>
#include <QStringList>

// The design's undo history as whole-design snapshots (the XML text after
// each change). Designs are small, so a snapshot per change costs little and
// undoes every kind of change alike, including those made outside the
// canvas.
class DesignHistory {
public:
    // Forgets every step; the text is the design as it stands now.
    void reset(const QString &current);
    // Takes the design as it stands after a change; false (and nothing kept)
    // when it equals the current state. A change after an undo drops the
    // steps that could have been redone.
    bool record(const QString &current);
    bool canUndo() const { return position_ > 0; }
    bool canRedo() const { return position_ + 1 < states_.size(); }
    // The state to go back or forward to; the current one when there is none.
    QString undo();
    QString redo();
    QString current() const { return states_.value(position_); }

    // Steps kept at most; the oldest go first.
    static constexpr int kLimit = 200;

private:
    QStringList states_{QString()};
    int position_ = 0;
};
