/*
 * Runs the person fields of a host form and moves one person between its widgets and the table
 * BDC_ZRRXXB. EditMode steers Save: 1 inserts, otherwise the row keyed by CurrentIdType and
 * CurrentIdNo is updated, so these two hold the key as last read or saved, not as typed. While
 * code fills the widgets loading_ is raised, which keeps their change signals from marking the
 * form modified. FormShow has to run first, as it puts the editor into the state for a new person.
 * The Register kind adds birth date and identity number checks on saving and a lock on the key of
 * some chosen persons.
 */
#include "personeditor.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "datamodule.h"
#include "dictionary.h"
#include "messages.h"
#include "publicfunctions.h"
#include "registrationform.h"
#include "selectlist.h"
#include "tepdatetimepickerfornull.h"
#include "tfrmselect.h"

namespace {
// Compared with the text shown in cbbzjlx, so it must equal the ZJLX text in BM_ZJLX; otherwise
// the identity card handling stays off.
const QString kIdCard = QStringLiteral("居民身份证");
const QString kDropChanges = QStringLiteral("是否放弃修改!");

// Finds a widget by object name and type. Renaming one in the form compiles without complaint and
// stops debug builds at the assertion.
template <typename T>
T *child(QWidget *form, const char *name)
{
    T *w = form->findChild<T *>(QLatin1String(name));
    Q_ASSERT(w);
    return w;
}
}  // namespace

// As a child of the form the editor is destroyed along with it; the widgets stay the form's own.
PersonEditor::PersonEditor(QWidget *form, Kind kind) : QObject(form), form_(form), kind_(kind)
{
    cbbzjlx = child<QComboBox>(form, "cbbzjlx");
    cbbzjlxBM = child<QComboBox>(form, "cbbzjlxBM");
    cbbxb = child<QComboBox>(form, "cbbxb");
    cbbwhcd = child<QComboBox>(form, "cbbwhcd");
    cbbgj = child<QComboBox>(form, "cbbgj");
    edtzjh = child<QLineEdit>(form, "edtzjh");
    edtxm = child<QLineEdit>(form, "edtxm");
    edtjtzz = child<QLineEdit>(form, "edtjtzz");
    edtjtdh = child<QLineEdit>(form, "edtjtdh");
    edtdwdj = child<QLineEdit>(form, "edtdwdj");
    edtyddh = child<QLineEdit>(form, "edtyddh");
    dtpcsrq = child<TepDateTimePickerForNull>(form, "dtpcsrq");
    btnadd = child<QPushButton>(form, "btnadd");
    btnsave = child<QPushButton>(form, "btnsave");
    btncancel = child<QPushButton>(form, "btncancel");
    grpInputs = child<QWidget>(form, "grp1");
    for (QComboBox *c : {cbbzjlx, cbbxb, cbbwhcd, cbbgj}) {
        EnableInitialJump(c);
        connect(c, &QComboBox::currentIndexChanged, this, &PersonEditor::inputChanged);
    }
    for (QLineEdit *e : {edtzjh, edtxm, edtjtzz, edtjtdh, edtdwdj, edtyddh})
        connect(e, &QLineEdit::textChanged, this, &PersonEditor::inputChanged);
    connect(dtpcsrq, &QDateEdit::dateChanged, this, &PersonEditor::inputChanged);
    // Ticking or unticking the box counts as a change even when the date stays the same.
    connect(dtpcsrq, &TepDateTimePickerForNull::checkedChanged, this, &PersonEditor::inputChanged);
    // Leaving the number reads it whether or not it changed, and so does
    // choosing the identity card after the number was typed.
    edtzjh->installEventFilter(this);
    // A number that does not parse is passed over silently here, since the user may still be
    // choosing; IdNoExit is where the message appears.
    connect(cbbzjlx, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            fillFromIdCard();
    });
    // ClearFields leaves the date alone for QuickAdd, so this is its starting date. The signals
    // are already connected, and FormShow clears the modified flag they may set.
    if (kind_ == Kind::QuickAdd) {
        dtpcsrq->setDate(QDate(2008, 3, 11));
        dtpcsrq->setChecked(true);
    }
}

// Keeps the flag and the save button in step: the button is enabled exactly when there is
// something to save.
void PersonEditor::setModified(bool modified)
{
    Modified = modified;
    btnsave->setEnabled(modified);
}

void PersonEditor::inputChanged()
{
    if (!loading_)
        setModified(true);
}

// The first failed read is reported and ends the filling, so later lists keep what they had.
bool PersonEditor::fillLists()
{
    try {
        // Register offers types with a code below 80 and fills the names and codes side by side;
        // QuickAdd offers the names without that limit.
        if (kind_ == Kind::Register) {
            cbbzjlx->clear();
            cbbzjlxBM->clear();
            FillCodeNameCombos(QStringLiteral("BM_ZJLX"), QStringLiteral("ZJLX"), QStringLiteral("ZJLXBM"),
                               QStringLiteral("ZJLXBM"), cbbzjlx, cbbzjlxBM, false,
                               QStringLiteral("where ZJLXBM<80"));
        } else {
            FillComboDistinct(QStringLiteral("BM_ZJLX"), QStringLiteral("ZJLX"), QStringLiteral("ZJLX"), false,
                              cbbzjlx);
        }
        FillComboDistinct(QStringLiteral("BM_WHCD"), QStringLiteral("WHCD"), QStringLiteral("WHCDBM"), false, cbbwhcd);
        FillComboDistinct(QStringLiteral("BM_GJ"), QStringLiteral("GJ"), QStringLiteral("GJ"), false, cbbgj);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return false;
    }
    return true;
}

// Texts turn read-only rather than disabled, and fillFromIdCard takes a read-only number as
// locked. Enabling everything here also lifts a key lock left by an earlier person.
void PersonEditor::SetEditable(bool editable)
{
    for (QLineEdit *e : {edtzjh, edtxm, edtjtzz, edtjtdh, edtdwdj, edtyddh})
        e->setReadOnly(!editable);
    for (QComboBox *c : {cbbzjlx, cbbxb, cbbwhcd, cbbgj})
        c->setEnabled(editable);
    dtpcsrq->setEnabled(editable);
}

void PersonEditor::ClearFields()
{
    // Without this the defaults set below would count as user input and mark the new person
    // modified.
    loading_ = true;
    for (QLineEdit *e : {edtzjh, edtxm, edtjtzz, edtjtdh, edtdwdj, edtyddh})
        e->clear();
    cbbxb->setCurrentIndex(0);
    fillLists();
    // a refilled list has no entry chosen: a new person starts from the defaults
    ComboSelectText(cbbgj, QStringLiteral("中华人民共和国"));
    ComboSelectText(cbbzjlx, kIdCard);
    ComboSelectText(cbbwhcd, QStringLiteral("其他"));
    if (kind_ == Kind::Register) {
        dtpcsrq->setDate(QDate::currentDate());
        dtpcsrq->setChecked(true);
    }
    loading_ = false;
    SetEditable(true);
    // Switches the button without touching Modified; AddClicked and CancelClicked follow with
    // setModified(false) to bring both into line.
    btnsave->setEnabled(false);
}

// The flag is cleared before AddClicked, which would otherwise ask about dropping changes when the
// form opens.
void PersonEditor::FormShow()
{
    CurrentIdType.clear();
    CurrentIdNo.clear();
    setModified(false);
    ClearFields();
    AddClicked();
    if (kind_ == Kind::QuickAdd) {
        btnadd->setVisible(false);
        btncancel->setVisible(false);
    }
}

// True means go on: either nothing was changed, or the user agreed to lose the changes.
bool PersonEditor::askDropChanges()
{
    return !Modified || ConfirmYesNo(kDropChanges);
}

// The current key is left as it was, so after viewing a person it still names that person while
// EditMode is 1; Save allows for this.
bool PersonEditor::AddClicked()
{
    if (!askDropChanges())
        return false;
    ClearFields();
    SetEditable(true);
    EditMode = 1;
    setModified(false);
    return true;
}

bool PersonEditor::CancelClicked()
{
    if (!askDropChanges())
        return false;
    // An existing person is put back from the row last read. ShowPerson does not alter which
    // fields are editable, so a key lock stays in force.
    if (EditMode == 2)
        ShowPerson(CurrentRow);
    else
        ClearFields();
    setModified(false);
    btnadd->setEnabled(true);
    return true;
}

// Fills the widgets from a row of named values, turning the stored codes into the names the lists
// show. It also resets the current key from that row, so the caller must pass a row containing
// ZJLXBM and ZJH.
void PersonEditor::ShowPerson(const TDynamicString &row)
{
    auto value = [&row](const char *name) {
        QString v;
        GetNamedValue(QLatin1String(name), row, v);
        return v;
    };
    loading_ = true;
    try {
        CurrentIdType = value("ZJLXBM");
        CurrentIdNo = value("ZJH");
        fillLists();
        ComboSelectText(cbbzjlx, GetFieldValue(QStringLiteral("BM_ZJLX"), QStringLiteral("ZJLXBM"), CurrentIdType,
                                               QStringLiteral("ZJLX"), QStringLiteral("INT")));
        edtzjh->setText(CurrentIdNo);
        edtxm->setText(value("XM"));
        // A stored 1 selects entry 1; anything else, an empty value included, selects entry 0. The
        // input method maps it back the same way.
        cbbxb->setCurrentIndex(value("XB").toInt() == 1 ? 1 : 0);
        edtjtzz->setText(value("JTDZ"));
        edtjtdh->setText(value("JTDH"));
        edtdwdj->setText(value("DWDHHM"));
        edtyddh->setText(value("SJHM"));
        // A stored date the picker cannot show (0, empty, no real day) leaves
        // it unset, so the save asks for a birth date instead of keeping a wrong one.
        const QString stored = value("CSRQ");
        const QDate birth = stored.size() == 8 ? QDate::fromString(stored, QStringLiteral("yyyyMMdd")) : QDate();
        dtpcsrq->setChecked(birth.isValid());
        if (birth.isValid())
            dtpcsrq->setDate(birth);
        ComboSelectText(cbbwhcd, GetFieldValue(QStringLiteral("BM_WHCD"), QStringLiteral("WHCDBM"), value("WHCDBM"),
                                               QStringLiteral("WHCD"), QStringLiteral("INT")));
        ComboSelectText(cbbgj, GetFieldValue(QStringLiteral("BM_GJ"), QStringLiteral("GJBM"), value("GJBM"),
                                             QStringLiteral("GJ"), QStringLiteral("INT")));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    // Reached after a DbError too, since the catch does not leave the method; a flag left raised
    // would stop later edits from enabling the save.
    loading_ = false;
}

void PersonEditor::ChooseClicked()
{
    if (!askDropChanges())
        return;
    SelectParams.Title = QStringLiteral("选择自然人");
    SelectParams.TableName = QStringLiteral("BDC_ZRRXXB");
    SelectParams.SearchCaptions = QStringLiteral("证件号,姓名");
    SelectParams.SearchCount = 2;
    // PersonChosen takes ZJH and ZJLXBM out of the result to read the full row, so both must stay
    // in this list.
    SelectParams.Fields = QStringLiteral("ZJH,XM,ZJLXBM");
    SelectParams.Where.clear();
    SelectParams.ShowTempHouse = 0;
    SelectParams.KeepAddButton = kind_ == Kind::Register ? 1 : 0;
    if (!Frmselect)
        Frmselect = new TFrmselect;
    Frmselect->PageId = kind_ == Kind::Register ? 201 : 0;
    const int result = ShowSelectForm();
    // SelectParams outlives this call, so the flag is put back before another use of the dialog
    // can inherit it.
    SelectParams.KeepAddButton = 0;
    if (result == QDialog::Accepted && !SelectParams.Result.isEmpty())
        PersonChosen(SelectParams.Result);
}

void PersonEditor::PersonChosen(const QString &result)
{
    TDynamicString chosen = SplitString(result, QStringLiteral("|"));
    QString idType, idNo;
    GetNamedValue(QStringLiteral("ZJLXBM"), chosen, idType);
    GetNamedValue(QStringLiteral("ZJH"), chosen, idNo);
    // The dialog lists only some columns; the whole row is read by its key.
    try {
        const QString row = GetRowByKeys(QStringLiteral("BDC_ZRRXXB"), QStringLiteral("ZJH"), idNo,
                                         QStringLiteral("ZJLXBM"), idType);
        // When no row comes back, the few columns from the dialog are shown instead.
        if (!row.isEmpty())
            chosen = SplitString(row, QStringLiteral("|"));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    CurrentRow = chosen;
    ShowPerson(CurrentRow);
    setModified(false);
    // Comes before the lock test below, so that each chosen person starts unlocked and is locked
    // on its own account.
    SetEditable(true);
    btnsave->setEnabled(false);
    EditMode = 2;
    if (kind_ != Kind::Register)
        return;
    TMySQLQuery query(&DM->mysqlsrvrSelect);
    try {
        const QString lock = PersonKeyLockText(query, CurrentIdType, edtzjh->text().trimmed());
        if (!lock.isEmpty()) {
            ShowInfo(lock);
            // A lock covers the type and the number, which form the key; the other fields remain
            // open to correction.
            cbbzjlx->setEnabled(false);
            edtzjh->setReadOnly(true);
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

bool PersonEditor::isIdCard() const
{
    return !edtzjh->text().isEmpty() && cbbzjlx->currentText() == kIdCard;
}

// False means an identity number that failed to parse. Another document type, an empty number or a
// locked one gives true, as there is nothing to check.
bool PersonEditor::fillFromIdCard()
{
    if (!isIdCard() || edtzjh->isReadOnly())
        return true;
    // The check character of an identity number may be typed as a small x; Register stores it as
    // X.
    if (kind_ == Kind::Register && edtzjh->text() != edtzjh->text().toUpper())
        edtzjh->setText(edtzjh->text().toUpper());
    int birth = 0, sex = 0;
    if (!ParseIdCardNo(edtzjh->text(), birth, sex))
        return false;
    cbbxb->setCurrentIndex(sex == 1 ? 1 : 0);
    dtpcsrq->setChecked(true);
    dtpcsrq->setDate(IntToDate(birth));
    return true;
}

void PersonEditor::IdNoExit()
{
    if (fillFromIdCard())
        return;
    ShowInfo(QStringLiteral("身份证格式不对。请重新输入！"));
    // QuickAdd sends the user back to the number, because its Save does not parse it again.
    // Register lets the user move on and has Save refuse the number.
    if (kind_ == Kind::QuickAdd)
        edtzjh->setFocus();
}

bool PersonEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving for another control of the form; not for a box or list that
    // opens above it (the message this shows among them), nor the form
    // closing.
    if (watched == edtzjh && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Qt has already switched its focus widget when FocusOut arrives, so this is the control
        // being entered, or null when none takes the focus.
        QWidget *next = QApplication::focusWidget();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && next
            && form_->isAncestorOf(next))
            IdNoExit();
    }
    // The event is passed on so that the line edit still does its own work on losing focus.
    return QObject::eventFilter(watched, event);
}

// Collects the trimmed fields and translates the chosen names back into codes. A name without a
// code clears ok, and a DbError from the lookups is left to the caller.
PersonInput PersonEditor::input(bool *ok)
{
    *ok = true;
    PersonInput p;
    p.XM = edtxm->text().trimmed();
    p.ZJH = edtzjh->text().trimmed();
    p.XB = cbbxb->currentIndex() == 1 ? 1 : 0;
    p.JTDZ = edtjtzz->text().trimmed();
    p.SJHM = edtyddh->text().trimmed();
    p.DWDHHM = edtdwdj->text().trimmed();
    p.JTDH = edtjtdh->text().trimmed();
    p.CSRQ = DateToInt(dtpcsrq->date());
    p.ZJLXBM = GetFieldValue(QStringLiteral("BM_ZJLX"), QStringLiteral("ZJLX"), cbbzjlx->currentText(),
                             QStringLiteral("ZJLXBM"), QStringLiteral("VARCHAR"));
    p.GJBM = GetFieldValue(QStringLiteral("BM_GJ"), QStringLiteral("GJ"), cbbgj->currentText(), QStringLiteral("GJBM"),
                           QStringLiteral("VARCHAR"));
    p.WHCDBM = GetFieldValue(QStringLiteral("BM_WHCD"), QStringLiteral("WHCD"), cbbwhcd->currentText(),
                             QStringLiteral("WHCDBM"), QStringLiteral("VARCHAR"));
    if (p.ZJLXBM.isEmpty() || p.GJBM.isEmpty() || p.WHCDBM.isEmpty())
        *ok = false;
    return p;
}

// Goes from local checks through the database checks to the question, so the user confirms only
// data that can be stored. Each false return leaves the typed values in place and Modified as it
// was.
bool PersonEditor::Save()
{
    if (!CheckRequiredFields(form_, grpInputs))
        return false;
    if (kind_ == Kind::Register) {
        const QString wrong = CheckBirthDate(dtpcsrq->date(), QDate::currentDate());
        if (!wrong.isEmpty()) {
            ShowInfo(wrong);
            return false;
        }
        if (isIdCard()) {
            edtzjh->setText(edtzjh->text().toUpper());
            int birth = 0, sex = 0;
            if (!ParseIdCardNo(edtzjh->text(), birth, sex)) {
                ShowInfo(QStringLiteral("身份证格式不对。请重新输入！"));
                edtzjh->setFocus();
                return false;
            }
        }
    }
    TMySQLQuery query(&DM->mysqlsrvrSelect);
    PersonInput person;
    try {
        bool known = false;
        person = input(&known);
        if (!known) {
            ShowWarning(QStringLiteral("证件类型、国籍或文化程度的编码不存在！"));
            return false;
        }
        // An edited person with an unchanged key would find its own row and be refused as a
        // duplicate, so the lookup is left out for that key.
        const bool sameKey = person.ZJLXBM == CurrentIdType && person.ZJH == CurrentIdNo;
        if (!sameKey && PersonExists(query, person.ZJLXBM, person.ZJH)) {
            ShowWarning(QStringLiteral("证件号已经存在!"));
            return false;
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return false;
    }
    if (!ConfirmYesNo(QStringLiteral("是否确认保存数据？按[否]放弃保存！")))
        return false;
    try {
        if (EditMode == 1) {
            // Needed although the key was looked up above: if person 1/123 was shown, then add was
            // clicked and 1/123 typed again, sameKey is true and the first lookup is skipped. It
            // also catches a person stored while the question was open.
            if (PersonExists(query, person.ZJLXBM, person.ZJH)) {
                ShowWarning(QStringLiteral("证件号已经存在!"));
                return false;
            }
            InsertPerson(query, person);
        } else {
            // The old key finds the row while person carries the new one, so a corrected number
            // changes the same row.
            UpdatePerson(query, person, CurrentIdType, CurrentIdNo);
        }
    } catch (const DbError &e) {
        ShowError(QStringLiteral("保存数据错误！") + QLatin1Char('\r') + SqlErrorText(e));
        return false;
    }
    // From here the stored row has the new key; the reread below and the next update both search
    // by it.
    CurrentIdType = person.ZJLXBM;
    CurrentIdNo = person.ZJH;
    setModified(false);
    try {
        CurrentRow = SplitString(GetRowByKeys(QStringLiteral("BDC_ZRRXXB"), QStringLiteral("ZJH"), CurrentIdNo,
                                              QStringLiteral("ZJLXBM"), CurrentIdType),
                                 QStringLiteral("|"));
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    ShowPerson(CurrentRow);
    ShowInfo(QStringLiteral("保存成功！"));
    btnadd->setEnabled(true);
    // A further save must update the row just written instead of inserting it again.
    EditMode = 2;
    return true;
}

bool PersonEditor::CloseQuery()
{
    return MayCloseChanged(AskOnClose, Modified);
}

// True tells the caller the key is used up and must not reach the widget.
bool PersonEditor::HandleKey(QObject *watched, QKeyEvent *key)
{
    auto *combo = qobject_cast<QComboBox *>(watched);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && watched != cbbgj) {
            // Walks the focus ring past widgets that are hidden, disabled or not reachable by Tab,
            // and ends back at the start if none qualifies. The mask matters: StrongFocus (11)
            // contains TabFocus (1), ClickFocus (2) does not. On cbbgj Enter is swallowed without
            // moving.
            QWidget *next = w->nextInFocusChain();
            while (next != w && !((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisible()))
                next = next->nextInFocusChain();
            next->setFocus(Qt::TabFocusReason);
        }
        return true;
    }
    // Delete is swallowed on the lists of the Register kind; in text fields it keeps its usual
    // effect.
    if (combo && kind_ == Kind::Register && key->key() == Qt::Key_Delete)
        return true;
    return false;
}
