#pragma once

#include <QDialog>
#include <QString>

class Tfrmjzxmtz;

// "建筑项目台帐" opened from the queries: the construction ledger as a
// read-only viewer on one project, shown modally over the query. The caller
// sets ProjectCode (also a property of that name) and calls exec(); it is
// read when the dialog is shown. Created once into frmjzxmtz_xs; frees itself
// and clears the global when closed.
class Tfrmjzxmtz_xs : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString ProjectCode MEMBER ProjectCode)
public:
    explicit Tfrmjzxmtz_xs(QWidget *parent = nullptr);
    ~Tfrmjzxmtz_xs() override;

    QString ProjectCode;  // JZXMNM of the project to show

    Tfrmjzxmtz *Ledger() const { return ledger_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    Tfrmjzxmtz *ledger_;
    bool shown_ = false;
};

extern Tfrmjzxmtz_xs *frmjzxmtz_xs;
