#pragma once

#include "scheduleview.h"

// The schedules behind one stored declaration, read from the levy rows.
// Callers set the public fields and run the view modally; schedules 1-5,
// 1-1, 2-1 and 2-2 load when they are shown, the supplementary views are
// loaded by their opener.

// Real-estate business tax per project (schedule 1); a row opens its houses.
class TFormFB1 : public DeclarationScheduleView {
    Q_OBJECT
public:
    explicit TFormFB1(QWidget *parent = nullptr);
    QString DeclDate, DeclUnit, DeclSerial;
    void LoadLines(const QString &date, const QString &unit, const QString &serial);
    void DBGridEh1DblClick() override;

protected:
    void FormShow() override;
};

// The same per house of one project (schedule 1-1); a row, or "..." for the
// whole project, opens the project's ledger copy.
class TFormFB11 : public DeclarationScheduleView {
    Q_OBJECT
public:
    explicit TFormFB11(QWidget *parent = nullptr);
    QString DeclDate, DeclUnit, ProjectCode, DeclSerial, ProjectName;
    QPushButton *btnProject = nullptr;  // ...
    void LoadLines(const QString &date, const QString &unit, const QString &serial, const QString &project);
    void DBGridEh1DblClick() override;
    void btnProjectClick();

protected:
    void FormShow() override;
};

// Construction business tax per levy record (schedule 2): "允许减除的设备价款"
// opens the equipment, "建设单位提供的建筑材料价款" the materials and the
// project name the construction ledger copy.
class TFormFB2 : public DeclarationScheduleView {
    Q_OBJECT
public:
    explicit TFormFB2(QWidget *parent = nullptr);
    QString DeclDate, DeclUnit, DeclSerial;
    void LoadLines(const QString &date, const QString &unit, const QString &serial);
    void DBGridEh1DblClick() override;

protected:
    void FormShow() override;
};

// The purchased equipment of one construction levy record (schedule 2-1).
class TFormFB23 : public DeclarationScheduleView {
    Q_OBJECT
public:
    explicit TFormFB23(QWidget *parent = nullptr);
    QString LevyDate, LevyOperator, LevySerial;
    void LoadLines(const QString &date, const QString &operatorCode, const QString &serial);

protected:
    void FormShow() override;
};

// The client-supplied materials of one construction levy record (schedule 2-2).
class TFormFB22 : public DeclarationScheduleView {
    Q_OBJECT
public:
    explicit TFormFB22(QWidget *parent = nullptr);
    QString LevyDate, LevySerial, LevyOperator;
    void LoadLines(const QString &date, const QString &operatorCode, const QString &serial);

protected:
    void FormShow() override;
};

// Land appreciation tax per project and levy item (schedule 3); a row with
// saved deduction items opens its declared view.
class TFormFB3 : public DeclarationScheduleView {
    Q_OBJECT
public:
    explicit TFormFB3(QWidget *parent = nullptr);
    QString DeclDate, DeclUnit, DeclSerial, PeriodStart, PeriodEnd;
    void LoadLines(const QString &date, const QString &unit, const QString &serial);
    void DBGridEh1DblClick() override;

protected:
    void FormShow() override;
};

// Urban land use tax per project and levy item (schedule 4).
class TFormFB4 : public DeclarationScheduleView {
    Q_OBJECT
public:
    explicit TFormFB4(QWidget *parent = nullptr);
    QString DeclDate, DeclUnit, DeclSerial;
    void LoadLines(const QString &date, const QString &unit, const QString &serial);

protected:
    void FormShow() override;
};

// Resource tax per construction project and levy item (schedule 5).
class TFormFB5 : public DeclarationScheduleView {
    Q_OBJECT
public:
    explicit TFormFB5(QWidget *parent = nullptr);
    QString DeclDate, DeclUnit, DeclSerial;
    void LoadLines(const QString &date, const QString &unit, const QString &serial);

protected:
    void FormShow() override;
};

// The projects of a supplementary levy entry date; a row opens its lines.
class TFormBL : public DeclarationScheduleView {
    Q_OBJECT
public:
    explicit TFormBL(QWidget *parent = nullptr);
    // Keeps the date for the drill-down.
    void LoadLines(const QString &date);
    void DBGridEh1DblClick() override;

private:
    QString date_;
};

// The supplementary levy lines of one project on one date.
class TFormBLMX : public DeclarationScheduleView {
    Q_OBJECT
public:
    explicit TFormBLMX(QWidget *parent = nullptr);
    int ProjectKind = 0;  // XMLB: 200 construction, below real estate
    void LoadLines(const QString &projectCode, const QString &date);
};

extern TFormFB1 *FormFB1;
extern TFormFB11 *FormFB11;
extern TFormFB2 *FormFB2;
extern TFormFB23 *FormFB23;
extern TFormFB22 *FormFB22;
extern TFormFB3 *FormFB3;
extern TFormFB4 *FormFB4;
extern TFormFB5 *FormFB5;
extern TFormBL *FormBL;
extern TFormBLMX *FormBLMX;
