// The commands of the main window's menu: which form each item opens and how,
// the mode global it sets first, and the gates it applies.

#include <QAction>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>

#include "editnames.h"
#include "formopeners.h"
#include "menus.h"
#include "invoicegates.h"
#include "messages.h"
#include "shellopen.h"
#include "systemsettings.h"
#include "tfrmmain.h"
#include "tfrmxtwh_sjkcssz.h"

// One row of the form table in RunMenuCommand, carried out by openForm. The defaults describe the
// plain case: the active child is closed first, no mode is set and the main window owns the form.
// Rows are filled by position, so a new member belongs at the end.
struct TfrmMain::FormCommand {
    const char *item;
    const char *formClass;
    OpenWay way;
    bool closeChild = true;
    // The address of the mode global to set, null when the form has none.
    int *mode = nullptr;
    int modeValue = 0;
    bool ownedByWindow = true;  // false: made without owner (or by the application)
    // Used by N17 and N78, which share one form class and differ only in SporadicWorksMode: while
    // the form is open, the mode it was made with stays.
    bool modeOnCreate = false;  // the mode is set only when the form is about to be made
};

namespace {

// The text for a result of -1 from either gate in runInvoiceCommand.
const QString kDateCheckFailed = QStringLiteral("日期校验出现异常！");
const QString kDateIllegal = QStringLiteral("服务器日期被修改或者日期非法！");

// Falls back to the item's own name, so that a message still names something when the menu has no
// such item.
QString captionOf(const QMenuBar *menu, const QString &item)
{
    const QAction *action = FindMenuItem(menu, item);
    return action ? action->text() : item;
}

}  // namespace

// Commands call this before they close a child or set a mode, so one without a form changes
// nothing. Once it returns true they use the result of FindFormOpener without a null test.
bool TfrmMain::formAvailable(const QString &formClass, const QString &caption)
{
    if (FindFormOpener(formClass))
        return true;
    ShowInfo(FormNotAvailableText(formClass, caption));
    return false;
}

bool TfrmMain::exchangeAvailable(const QString &formClass, const QString &caption)
{
    // Without the exchange's operating right the lock could be taken with no
    // form to release it: such a command does nothing but say so.
    if (!RegisteredExchangeServices().AcquireOperatingRight) {
        ShowInfo(FormNotAvailableText(formClass, caption));
        return false;
    }
    return formAvailable(formClass, caption);
}

// Shows a form in one of three ways: modally, as a modeless dialog with a window of its own, or in
// the work space. A modal QDialog blocks here until it is closed; any other modal form is only
// shown, and the call returns while it is still open.
void TfrmMain::showOpenedForm(QWidget *form, bool modal, bool maximised)
{
    if (modal || qobject_cast<QDialog *>(form))
        NameEditsAfterLabels(form);  // the work space names its forms' edits itself
    if (modal) {
        if (auto *dialog = qobject_cast<QDialog *>(form)) {
            dialog->exec();
        } else {
            // Set before show, because a change of modality has no effect on a window that is
            // already visible.
            form->setWindowModality(Qt::ApplicationModal);
            form->show();
        }
        return;
    }
    if (qobject_cast<QDialog *>(form)) {
        // The dialog may be open already, behind other windows; show alone would not bring it to
        // the front.
        form->show();
        form->raise();
        form->activateWindow();
        return;
    }
    // A business form is a child of the work space, so that the next command
    // can ask it to close first.
    ShowInWorkSpace(MdiArea, form, maximised);
}

// Carries out one row of the form table. The order matters: the opener is checked first, then the
// active child may refuse to close, and only after that is the mode global changed. A command that
// stops early thus leaves the mode as it was.
void TfrmMain::openForm(const FormCommand &command)
{
    const QString formClass = QString::fromLatin1(command.formClass);
    const QString caption = captionOf(MainMenu1, QString::fromLatin1(command.item));
    if (!formAvailable(formClass, caption))
        return;
    if (command.closeChild && !CloseActiveChild())
        return;
    // Set even when the form is open, so that a reused form can find the new value: N28 sets
    // FormStockOpKind to 1, and N35 sets it to 2 for the same TfrmPJFF.
    if (command.mode && !command.modeOnCreate)
        *command.mode = command.modeValue;
    const FormOpener *opener = FindFormOpener(formClass);
    // Asked for only now, since CloseActiveChild may have closed this very form.
    QWidget *form = opener->instance();
    if (form) {
        if (command.way == OpenWay::Reuse)
            showOpenedForm(form, false);
        else if (command.way == OpenWay::Modal)
            showOpenedForm(form, true);
        return;  // Once and ModalIfNew leave an open instance alone
    }
    // Reached only when no instance is open, and still ahead of create, during which the form may
    // read its mode.
    if (command.mode && command.modeOnCreate)
        *command.mode = command.modeValue;
    form = opener->create(command.ownedByWindow ? this : nullptr);
    // Modal and ModalIfNew are alike for a new form; they differ only in what happens to an open
    // one above.
    if (form)
        showOpenedForm(form, command.way == OpenWay::Modal || command.way == OpenWay::ModalIfNew);
}

// Opens an invoice form after the gates for its kind. The first gate that does not return 0 shows
// its warning and ends the command, so the period is checked only once the server date has passed.
void TfrmMain::runInvoiceCommand(const QString &caption, int mode, const QString &formClass, int kind, int selfIssue)
{
    if (!formAvailable(formClass, caption))
        return;
    if (!CloseActiveChild())
        return;
    InvoiceFormMode = mode;
    // Kind 0 belongs to the void commands N41 and N42, which skip both gates.
    if (kind != 0) {
        switch (CheckInvoiceServerDate()) {
        case -1: ShowWarning(kDateCheckFailed); return;
        case 1: ShowWarning(kDateIllegal); return;
        case 2: ShowWarning(QStringLiteral("当前日期以后存在开票数据，不允许开票。")); return;
        default: break;
        }
        // A window that has not started yet (1) shares its text with a server date below the
        // lowest valid one; a window that has ended (2) has its own.
        switch (CheckIssuingPeriod(kind, selfIssue)) {
        case -1: ShowWarning(kDateCheckFailed); return;
        case 1: ShowWarning(kDateIllegal); return;
        case 2:
            ShowWarning(QStringLiteral("在税务机关规定期限内未进行数据通讯、连续未申报或零申报、或自开票资格被终止或被取消！"));
            return;
        default: break;
        }
    }
    const FormOpener *opener = FindFormOpener(formClass);
    QWidget *form = opener->instance();
    // the construction invoice form is made through the application
    if (!form)
        form = opener->create(formClass == QLatin1String("TFrmkjfp_JZY") ? nullptr : this);
    // An open instance is shown again instead of being left alone, as with OpenWay::Reuse.
    if (form)
        showOpenedForm(form, false);
}

// Opens the upload form for one kind of data while holding the exchange lock. The lock comes
// before the form, whose creation starts the heartbeat, and it is not requested while an upload
// form is open.
void TfrmMain::runUploadCommand(const QString &caption, int kind, int page)
{
    const QString formClass = QStringLiteral("Tfrmsjsc");
    if (!exchangeAvailable(formClass, caption))
        return;
    if (!CloseActiveChild())
        return;
    const FormOpener *opener = FindFormOpener(formClass);
    // Both branches go on only with no open form and the lock held. They differ in UploadKind:
    // kind 1 sets it in any case, the others leave it alone while a form is open.
    if (kind == 1) {
        UploadKind = 1;
        // The order of the two tests matters: the operating right is requested only when no form
        // is open.
        if (opener->instance() || !RegisteredExchangeServices().AcquireOperatingRight())
            return;
    } else {
        if (opener->instance())
            return;
        UploadKind = kind;
        if (!RegisteredExchangeServices().AcquireOperatingRight())
            return;
    }
    QWidget *form = opener->create(this);  // starts its heartbeat
    if (!form)
        return;
    const bool quiet = kind == 4;  // the settlement page builds up out of sight
    if (quiet)
        form->setUpdatesEnabled(false);
    // The page is an index into the tab widget named pgc1. A form without that widget is shown as
    // it is.
    if (page >= 0)
        if (auto *pages = form->findChild<QTabWidget *>(QStringLiteral("pgc1")))
            pages->setCurrentIndex(page);
    // Switched on again before the form is shown, since a widget with updates disabled does not
    // paint.
    if (quiet)
        form->setUpdatesEnabled(true);
    // The upload window is the one business form that is not maximised: it
    // keeps its frame, but takes the whole work space, for the declaration
    // sheets on its pages want every line of room they can get.
    showOpenedForm(form, false, false);
    // The form has its frame only after showOpenedForm. A subwindow is placed in viewport
    // coordinates, so the viewport's own rectangle fills the work space exactly. A form shown as a
    // dialog has no such frame and keeps its size.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        frame->setGeometry(MdiArea->viewport()->rect());
}

// Opens the download form modally while holding the exchange lock. If the form is a QDialog, the
// call returns only after the user has closed it.
void TfrmMain::runDownloadCommand(const QString &caption)
{
    const QString formClass = QStringLiteral("TFrmsjxzmsg");
    if (!exchangeAvailable(formClass, caption))
        return;
    if (!CloseActiveChild())
        return;
    const FormOpener *opener = FindFormOpener(formClass);
    // An open download form is checked before the lock is taken, so that a
    // lock is never taken without the form whose heartbeat releases it.
    if (opener->instance())
        return;
    if (!RegisteredExchangeServices().AcquireOperatingRight())
        return;
    if (QWidget *form = opener->create(this))  // starts its heartbeat
        showOpenedForm(form, true);
}

// Finds the command of a menu item by name, first in the tables for forms, invoices, uploads and
// help, then among the single commands at the end. True means that the item is known, even when
// its command was refused or cancelled; false means that no branch matched.
bool TfrmMain::RunMenuCommand(const QString &item)
{
    using W = OpenWay;
    // The values after the way are closeChild, mode, modeValue, ownedByWindow and modeOnCreate.
    // N27 closes the active child, sets DictionaryKind to 11 and opens its form unless one is
    // open. N21 fills the mode with nullptr and 0 only to reach ownedByWindow, so its form is made
    // without owner.
    static const FormCommand kForms[] = {
        {"P1", "TfrmXTWH_ChangePwd", W::Modal},
        {"N27", "TFrmXTWH_SJZD_XMZT", W::Once, true, &DictionaryKind, 11},
        {"N3", "TFrmqydj", W::Once},
        {"N9", "Tfrmzrrdj", W::Once},
        {"N13", "Tfrmbdcxmdj", W::Once},
        {"N14", "Tfrmjsxmdj", W::Once},
        {"N17", "Tfrmjzxmdj", W::Once, true, &SporadicWorksMode, 0, true, true},
        {"N78", "Tfrmjzxmdj", W::Once, true, &SporadicWorksMode, 1, true, true},
        {"N77", "Tfrmfccb", W::Once},
        {"N21", "Tfrmbdcxmtz", W::Once, true, nullptr, 0, false},
        {"N24", "Tfrmjzxmtz", W::Once, true, nullptr, 0, false},
        {"N56", "TFrmfpblxg", W::Once, true, nullptr, 0, false},
        {"N70", "Tfrmnewdr", W::ModalIfNew, false},
        {"N25", "TfrmSPKJ_SPKJke", W::Once, true, &ReceiptFormMode, 1},
        {"N10", "TfrmSPKJ_SPKJke", W::Once, true, &ReceiptFormMode, 3},
        {"N31", "TfrmSPKJ_HZJKS", W::Once},
        {"C1", "TfrmSPKJ_SPKJke", W::Once, true, &ReceiptFormMode, 2},
        {"H1", "TfrmSPKJ_ZFHZJKS", W::Once},
        {"N80", "TfrmXXJH", W::ModalIfNew, false, nullptr, 0, false},
        {"N68", "TFrmjgcxx", W::Reuse, true, nullptr, 0, false},
        {"N97", "TFrmsbjkxx", W::Reuse, true, nullptr, 0, false},
        {"N72", "Tfrmsgpjrk", W::Once},
        {"N22", "TfrmPJHX", W::Once, true, &FormStockOpKind, 21},
        {"N28", "TfrmPJFF", W::Reuse, true, &FormStockOpKind, 1},
        {"N35", "TfrmPJFF", W::Reuse, true, &FormStockOpKind, 2},
        {"N6", "TfrmPJHX", W::Once, true, &FormStockOpKind, 22},
        {"N11", "TfrmPJFF", W::Reuse, true, &FormStockOpKind, 11},
        {"N16", "TfrmPJFF", W::Reuse, true, &FormStockOpKind, 12},
        {"N103", "TFrmCCDKDJ", W::Once},
        {"N105", "TFrmCCDKDJ_SC", W::Once},
        {"N51", "TFormFYQKCX", W::Once, true, nullptr, 0, false},
        {"N52", "Tfrmsbcx", W::Once, true, nullptr, 0, false},
        {"N55", "Tfrmfpkjqkcx", W::Once, true, nullptr, 0, false},
        {"N58", "TFormDKDJ", W::Reuse, true, nullptr, 0, false},
        {"N61", "TFrmBB", W::Once, true, &ReportNo, 41},
        {"N62", "TFrmBB", W::Once, true, &ReportNo, 42},
        {"N63", "TFrmBB", W::Once, true, &ReportNo, 43},
        {"N64", "TFrmBB", W::Once, true, &ReportNo, 44},
        {"N65", "TFrmBB", W::Once, true, &ReportNo, 45},
        {"N71", "TFrmBB", W::Once, true, &ReportNo, 46},
        {"N53", "TFrmBB", W::Once, true, &ReportNo, 3},
        {"N54", "TFrmBB", W::Once, true, &ReportNo, 4},
        {"N15", "TFrmXTWH_SJZD_HY", W::Once, true, &DictionaryKind, 10},
        {"N18", "TFrmXTWH_SJZD_SZ", W::Once, true, &DictionaryKind, 4},
        {"N86", "TFrmXTWH_SJZD_XMZT", W::Once, true, &DictionaryKind, 7},
        {"N43", "TFrmXTWH_SJZD_XMZT", W::Once, true, &DictionaryKind, 14},
        {"N44", "TFrmXTWH_SJZD_XMZT", W::Once, true, &DictionaryKind, 1},
        {"N47", "TFrmXTWH_SJZD_XMZT", W::Once, true, &DictionaryKind, 15},
        {"N87", "TFrmXTWH_SJZD_XMZT", W::Once, true, &DictionaryKind, 2},
        {"N88", "TFrmXTWH_SJZD_XMZT", W::Once, true, &DictionaryKind, 3},
        {"N89", "TFrmXTWH_SJZD_XMZT", W::Once, true, &DictionaryKind, 5},
        {"N90", "TFrmXTWH_SJZD_XMZT", W::Once, true, &DictionaryKind, 6},
        {"N91", "TFrmXTWH_SJZD_XMZT", W::Once, true, &DictionaryKind, 9},
        {"N45", "TFrmXTWH_SJZD_XMZT", W::Once, true, &DictionaryKind, 16},
        {"N92", "TFrmXTWH_SJZD_XMZT", W::Once, true, &DictionaryKind, 8},
        {"N23", "TFrmXTWH_JSGLMK", W::Reuse},
        {"N29", "TFrmXTWH_CZYGL", W::Once},
        {"N39", "TFrmXTWH_TXCS", W::Modal, false, nullptr, 0, false},
        {"N7", "TfrmXTWH_DataBackup", W::Modal},
        {"N93", "TfrmDataXTWH_DataRecovery", W::Modal},
    };
    for (const FormCommand &command : kForms) {
        if (item == QLatin1String(command.item)) {
            openForm(command);
            return true;
        }
    }

    struct Invoice {
        const char *item;
        int mode;
        const char *formClass;
        int kind;  // 0: no gates (void)
        int selfIssue;
    };
    // N26 opens the form in mode 0 and is checked against the self-issue window for real estate;
    // N34 opens the same form in mode 1 under the agent window. N101 has the gates of N34 and
    // differs only in its mode, 3.
    static const Invoice kInvoices[] = {
        {"N26", 0, "TFrmkjfp_BDC", 1, 1}, {"N34", 1, "TFrmkjfp_BDC", 1, 0}, {"N101", 3, "TFrmkjfp_BDC", 1, 0},
        {"N40", 0, "TFrmkjfp_JZY", 2, 1}, {"N46", 1, "TFrmkjfp_JZY", 2, 0}, {"N41", 2, "TFrmkjfp_BDC", 0, 0},
        {"N42", 2, "TFrmkjfp_JZY", 0, 0},
    };
    for (const Invoice &invoice : kInvoices) {
        if (item == QLatin1String(invoice.item)) {
            runInvoiceCommand(captionOf(MainMenu1, item), invoice.mode, QString::fromLatin1(invoice.formClass),
                              invoice.kind, invoice.selfIssue);
            return true;
        }
    }

    struct Upload {
        const char *item;
        int kind;
        int page;  // -1: the page the form was designed with
    };
    // Page indexes count from 0 and do not follow the kind: N32 is kind 2 on page 2, N79 is kind 5
    // on page 8. Moving a page in pgc1 means changing its index here.
    static const Upload kUploads[] = {{"N30", 1, -1}, {"N32", 2, 2}, {"N79", 5, 8}, {"N33", 3, 4}, {"N36", 4, 5}};
    for (const Upload &upload : kUploads) {
        if (item == QLatin1String(upload.item)) {
            runUploadCommand(captionOf(MainMenu1, item), upload.kind, upload.page);
            return true;
        }
    }

    struct Help {
        const char *item;
        const char *file;
    };
    // The documents are HTML, which every Linux desktop opens (help/ of the
    // source, put beside the program by the build).
    static const Help kHelp[] = {
        {"mmHelp", "Help.html"},
        {"N57", "常见问题解答.html"},
        {"N59", "车船税操作说明.html"},
        {"N67", "流程图1-建筑业自开票.html"},
        {"N69", "流程图2-不动产自开票.html"},
    };
    for (const Help &help : kHelp) {
        if (item == QLatin1String(help.item)) {
            // These names hold Chinese characters and need fromUtf8; the form classes are plain
            // ASCII, for which fromLatin1 is enough.
            OpenHelpDocument(QString::fromUtf8(help.file));
            return true;
        }
    }

    if (item == QLatin1String("N95")) {
        if (ConnectOrConfigure())
            ShowInfo(QStringLiteral("重新连接数据库成功！"));
        else
            ShowInfo(QStringLiteral("重新连接数据库失败！"));
    } else if (item == QLatin1String("S1")) {
        // True although nothing was opened: the item is known, the user's open form just did not
        // close.
        if (!CloseActiveChild())
            return true;
        // An instance that is already open is used again; a new one is recorded in the global
        // before it is shown.
        TFrmXTWH_SJKCSSZ *dialog = FrmXTWH_SJKCSSZ;
        if (!dialog)
            dialog = FrmXTWH_SJKCSSZ = new TFrmXTWH_SJKCSSZ(nullptr);
        dialog->exec();
        FrmXTWH_SJKCSSZ = nullptr;
    } else if (item == QLatin1String("N98")) {
        ui::Message question;
        question.caption = QStringLiteral("消息确认");
        question.text = QStringLiteral("非常感谢访问地税网站，立即打开吗?");
        question.icon = ui::Icon::Question;
        question.buttons = ui::Buttons::YesNo;
        // Any answer other than Yes opens nothing.
        if (ui::showMessage(question) == ui::Answer::Yes)
            OpenServiceAddress(TaxServiceAddress());
    } else if (item == QLatin1String("N66")) {
        runDownloadCommand(captionOf(MainMenu1, item));
    } else if (item == QLatin1String("E2")) {
        E2Click();
    } else if (item == QLatin1String("miAbout")) {
        miAboutClick();
    } else if (item == QLatin1String("N4")) {
        N4Click();
    } else {
        return false;
    }
    return true;
}
