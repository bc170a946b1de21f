#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "qbrender.h"

// A machine without a printer and without the run's print file, for as long
// as the object lives: the question for the PDF file goes to a stand-in that
// counts it and gives answer (empty: the user cancels). Everything is put
// back when it goes, so the tests after it print into the run's file again.
class NoPrinter {
public:
    NoPrinter() : runFile_(qgetenv("TAVIMO_PRINT_PDF"))
    {
        reportoutput::setPdfFile(QString());
        qunsetenv("TAVIMO_PRINT_PDF");
        reportoutput::setPrinterCheck([] { return false; });
        reportoutput::setPdfFileQuestion([asked = asked_, answer = answer_](const QString &suggested) {
            *asked << suggested;
            return *answer;
        });
    }
    ~NoPrinter()
    {
        reportoutput::setPdfFileQuestion(nullptr);
        reportoutput::setPrinterCheck(nullptr);
        reportoutput::setPdfFile(QString());
        qputenv("TAVIMO_PRINT_PDF", runFile_);
    }
    NoPrinter(const NoPrinter &) = delete;
    NoPrinter &operator=(const NoPrinter &) = delete;

    // What the stand-in answers from now on.
    void answer(const QString &path) { *answer_ = path; }
    // The suggested paths of the questions asked so far, in order.
    const QStringList &asked() const { return *asked_; }

private:
    QByteArray runFile_;
    std::shared_ptr<QStringList> asked_ = std::make_shared<QStringList>();
    std::shared_ptr<QString> answer_ = std::make_shared<QString>();
};
