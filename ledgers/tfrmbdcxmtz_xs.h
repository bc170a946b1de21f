#pragma once

#include <QDialog>
#include <QString>

class Tfrmbdcxmtz;

// "不动产项目台帐" opened from the queries: the real-estate ledger as a
// viewer on one project, shown modally over the query. The caller sets the
// fields (also reachable as properties of the same names) and calls exec();
// they are read when the dialog is shown. Created once into frmbdcxmtz_xs;
// frees itself and clears the global when closed.
class Tfrmbdcxmtz_xs : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString ProjectCode MEMBER ProjectCode)
    Q_PROPERTY(QString HouseCode MEMBER HouseCode)
    Q_PROPERTY(bool EditEnabled MEMBER EditEnabled)
public:
    explicit Tfrmbdcxmtz_xs(QWidget *parent = nullptr);
    ~Tfrmbdcxmtz_xs() override;

    QString ProjectCode;       // BDCXMNM; empty: the whole list
    QString HouseCode;         // FCNM of the house to open on; empty for none
    bool EditEnabled = false;  // shows the editing buttons

    Tfrmbdcxmtz *Ledger() const { return ledger_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    Tfrmbdcxmtz *ledger_;
    bool shown_ = false;
};

extern Tfrmbdcxmtz_xs *frmbdcxmtz_xs;
