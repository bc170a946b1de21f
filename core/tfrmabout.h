#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class TfrmAbout;
}

// What the About box tells of the workstation, collected when it is created.
class TGetSysInfo {
public:
    TGetSysInfo();
    int TotalMemory = 0;  // physical memory in MiB
    int FreeMemory = 0;   // available physical memory in MiB
    int UsedMemory = 0;   // total minus free
    QString SystemText;   // platform, "major.minor.build" of its kernel, the release name; one per line
};

// The About box: application title, program version, operating system and memory.
// Created once into frmAbout and shown modally; it frees itself when closed.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);  // runs FormCreate
    ~TfrmAbout() override;

    void FormCreate();
    void FormShow();
    void OKButtonClick();

    QString ProductNameText() const;
    QString VersionText() const;
    QString SystemInfoText() const;
    QString MemoryText() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    Ui::TfrmAbout *ui;
};

extern TfrmAbout *frmAbout;
