#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QVariant>

// The calls made on a control, one line each ("PrintOut(false,false,false,false,true)"),
// so a test can read what a form did with it.
class CallLog {
public:
    void add(const QString &line)
    {
        lines_.append(line);
        if (listener_)
            listener_(line);
    }
    // Called with every line as it is written.
    void setListener(std::function<void(const QString &)> listener) { listener_ = std::move(listener); }
    // "Name(arg,arg)" with each argument written as text (booleans as true/false).
    void call(const QString &name, const QVariantList &args = {});
    // "Name=value".
    void set(const QString &name, const QVariant &value);

    const QStringList &lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    QStringList lines_;
    std::function<void(const QString &)> listener_;
};
