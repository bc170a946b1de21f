/*
 * Ties the enterprise controls of a form to the database values behind them: it finds the controls
 * by name, fills their lists, puts a row into them and reads them back as an EnterpriseInput. Each
 * qualification list runs parallel to a code list, and the index chosen in the first picks the
 * code from the second, so entries are added to and removed from both together. ClearFields has to
 * run before a row is shown, because it fills the lists and notes how many entries they have.
 * Showing the next row uses that count to drop an entry appended for the row before.
 */
#include "enterprisefields.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "dictionary.h"
#include "messages.h"
#include "publicfunctions.h"
#include "selectlist.h"
#include "tfrmselect.h"

namespace {

// Searches all descendants of the form by object name and widget type, so the form must have built
// its controls before EnterpriseFields is constructed.
template <typename T>
T *child(QWidget *form, const char *name)
{
    auto *w = form->findChild<T *>(QLatin1String(name));
    Q_ASSERT(w);
    return w;
}

QString named(const TDynamicString &row, const char *name)
{
    QString value;
    GetNamedValue(QLatin1String(name), row, value);
    return value;
}

// Selects the name of a code (the empty entry when the code has none).
void selectName(QComboBox *combo, const QString &table, const QString &keyField, const QString &code,
                const QString &nameField)
{
    // Without a code no lookup is made. Index 0 is the empty entry that ClearFields puts in place;
    // -1 covers a list that has no entries at all.
    const QString name = code.isEmpty() ? QString() : GetFieldValue(table, keyField, code, nameField, QStringLiteral("INTEGER"));
    if (name.isEmpty() || !ComboSelectText(combo, name))
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

// The entry of a code in a code list (after the empty first one); -1 when none.
int codeIndex(QComboBox *codes, const QString &code)
{
    // Entry 0 is the empty one, so the search starts at 1. Only the list's texts are trimmed here;
    // the caller passes a code already trimmed.
    for (int i = 1; i < codes->count(); ++i)
        if (codes->itemText(i).trimmed() == code)
            return i;
    return -1;
}

// The code of a code table's row whose name is the text; null when none.
QVariant codeOfName(const QString &table, const QString &nameField, const QString &text, const QString &codeField)
{
    // A blank text means nothing is chosen and gives null without a lookup.
    if (text.trimmed().isEmpty())
        return {};
    const QString code = GetFieldValue(table, nameField, text.trimmed(), codeField, QStringLiteral("VARCHAR"));
    return code.isEmpty() ? QVariant() : QVariant(code);
}

}  // namespace

QVariant SelectedCode(QComboBox *nameCombo, QComboBox *codeCombo)
{
    // The two lists share their indexes: entry 3 of the names has its code at entry 3 of the
    // codes. With nothing selected the index is -1, for which itemText gives an empty text, so the
    // result is null as well.
    const QString code = codeCombo->itemText(nameCombo->currentIndex()).trimmed();
    return code.isEmpty() ? QVariant() : QVariant(code);
}

// The entries of qualifications_ copy the combo pointers, so those members must stay declared
// before it in the class, as members are initialized in the order of declaration. The order in the
// array matters too: ShowWalkIn expects a qualification at 0 and 2 and its approving unit right
// after it, at 1 and 3.
EnterpriseFields::EnterpriseFields(QWidget *form)
    : edtdsbm(child<QLineEdit>(form, "edtdsbm")), edtdwmc(child<QLineEdit>(form, "edtdwmc")),
      edtjydz(child<QLineEdit>(form, "edtjydz")), edtzczj(child<QLineEdit>(form, "edtzczj")),
      edtlxdh(child<QLineEdit>(form, "edtlxdh")), edtnsrsbh(child<QLineEdit>(form, "edtnsrsbh")),
      cbbzclx(child<QComboBox>(form, "cbbzclx")), cbbczfp(child<QComboBox>(form, "cbbczfp")),
      cbbkfzz(child<QComboBox>(form, "cbbkfzz")), cbbkfzzBM(child<QComboBox>(form, "cbbkfzzBM")),
      cbbkfzzpzjg(child<QComboBox>(form, "cbbkfzzpzjg")), cbbkfzzpzjgBM(child<QComboBox>(form, "cbbkfzzpzjgBM")),
      cbbjazz(child<QComboBox>(form, "cbbjazz")), cbbjazzBM(child<QComboBox>(form, "cbbjazzBM")),
      cbbjazzpzjg(child<QComboBox>(form, "cbbjazzpzjg")), cbbjazzpzjgBM(child<QComboBox>(form, "cbbjazzpzjgBM")),
      qualifications_{{cbbkfzz, cbbkfzzBM, "BM_BDCKFZZ", "BDCKFZZBM", "KFZZBM", "BDCKFZZ"},
                      {cbbkfzzpzjg, cbbkfzzpzjgBM, "BDC_SPDW", "DWBM", "KFZZPZJGBM", "DWMC"},
                      {cbbjazz, cbbjazzBM, "BM_JAZZB", "JAZZBM", "JAZZBM", "JAZZ"},
                      {cbbjazzpzjg, cbbjazzpzjgBM, "BDC_SPDW", "DWBM", "JZZZPSZJGBM", "DWMC"}},
      form_(form)
{
    for (QComboBox *c : {cbbzclx, cbbczfp, cbbkfzz, cbbkfzzpzjg, cbbjazz, cbbjazzpzjg})
        EnableInitialJump(c);
}

void EnterpriseFields::ClearFields()
{
    for (QLineEdit *e : {edtdsbm, edtdwmc, edtjydz, edtzczj, edtlxdh, edtnsrsbh})
        e->clear();
    FillComboDistinct(QStringLiteral("BM_QYZCLX"), QStringLiteral("ZCLX"), QStringLiteral("ZCLXBM"), true, cbbzclx);
    FillComboDistinct(QStringLiteral("BM_CZFPB"), QStringLiteral("CZFP"), QStringLiteral("CZFPBM"), true, cbbczfp);
    // Only rows with QYBJ=1 are asked for. A stored code of another row is then not in the list,
    // and showFields has to append it.
    FillCodeNameCombos(QStringLiteral("BM_BDCKFZZ"), QStringLiteral("BDCKFZZ"), QStringLiteral("BDCKFZZBM"),
                       QStringLiteral("BDCKFZZBM"), cbbkfzz, cbbkfzzBM, true, QStringLiteral("where QYBJ=1"));
    FillCodeNameCombos(QStringLiteral("BM_JAZZB"), QStringLiteral("JAZZ"), QStringLiteral("JAZZBM"),
                       QStringLiteral("JAZZBM"), cbbjazz, cbbjazzBM, true, QStringLiteral("where QYBJ=1"));
    // Both approver lists come from BDC_SPDW and differ in the unit type alone: 6 for the
    // development qualification, 7 for the building one.
    FillCodeNameCombosJoin(QStringLiteral("BDC_SPDW"), QStringLiteral("DWMC"), QStringLiteral("DWBM"),
                           QStringLiteral("DWLXBM"), QStringLiteral("BM_SPDWLX"), QStringLiteral("SPDWLXDM"),
                           QStringLiteral("SPDWLXBM"), QStringLiteral("6"), cbbkfzzpzjg, cbbkfzzpzjgBM, true);
    FillCodeNameCombosJoin(QStringLiteral("BDC_SPDW"), QStringLiteral("DWMC"), QStringLiteral("DWBM"),
                           QStringLiteral("DWLXBM"), QStringLiteral("BM_SPDWLX"), QStringLiteral("SPDWLXDM"),
                           QStringLiteral("SPDWLXBM"), QStringLiteral("7"), cbbjazzpzjg, cbbjazzpzjgBM, true);
    // lists a filler left untouched (no rows) still begin with the empty entry
    for (QComboBox *c : {cbbzclx, cbbczfp, cbbkfzz, cbbkfzzBM, cbbkfzzpzjg, cbbkfzzpzjgBM, cbbjazz, cbbjazzBM,
                         cbbjazzpzjg, cbbjazzpzjgBM}) {
        if (c->count() == 0)
            c->addItem(QString());
        c->setCurrentIndex(0);
    }
    // Taken while the lists hold nothing but the empty entry and those of the code tables.
    // Whatever stands beyond this count later is treated as an appended entry and removed.
    for (Qualification &q : qualifications_)
        q.offered = q.names->count();
}

// ownEntries decides about a qualification code the list lacks: true appends it as a new last
// entry, false falls back to the empty entry.
void EnterpriseFields::showFields(const TDynamicString &row, bool ownEntries)
{
    edtdsbm->setText(named(row, "QYID"));
    edtdwmc->setText(named(row, "QYMC"));
    edtzczj->setText(named(row, "ZCZJ"));
    edtjydz->setText(named(row, "DZ"));
    edtlxdh->setText(named(row, "LXDH"));
    edtnsrsbh->setText(named(row, "NSRSBH"));
    selectName(cbbczfp, QStringLiteral("BM_CZFPB"), QStringLiteral("CZFPBM"), named(row, "CZFPBM"), QStringLiteral("CZFP"));
    selectName(cbbzclx, QStringLiteral("BM_QYZCLX"), QStringLiteral("ZCLXBM"), named(row, "DJZCLXBM"), QStringLiteral("ZCLX"));
    for (Qualification &q : qualifications_) {
        // the own entry of the row shown before goes
        while (q.offered > 0 && q.names->count() > q.offered) {
            // Name and code go together, or all later lookups by index would be shifted. With 5
            // entries offered and 6 present, one pass removes index 5 from both.
            q.names->removeItem(q.names->count() - 1);
            q.codes->removeItem(q.codes->count() - 1);
        }
        const QString code = named(row, q.column).trimmed();
        // No code means the empty entry at once; -1 is left for a code that is present but not
        // offered.
        int at = code.isEmpty() ? 0 : codeIndex(q.codes, code);
        if (at < 0 && ownEntries) {
            const QString name = GetFieldValue(QLatin1String(q.table), QLatin1String(q.key), code,
                                               QLatin1String(q.name), QStringLiteral("INTEGER"));
            // A code without a name in its table is shown as the bare code, so it stays visible.
            // In lists of 5 entries the name and the code both land at index 5, which is then
            // selected.
            q.names->addItem(name.isEmpty() ? code : name);
            q.codes->addItem(code);
            at = q.names->count() - 1;
        }
        // Still -1 here only when ownEntries is false and the code is not offered; the empty entry
        // is selected then.
        q.names->setCurrentIndex(qMax(at, 0));
    }
}

void EnterpriseFields::ShowEnterprise(const TDynamicString &row)
{
    showFields(row, true);
}

void EnterpriseFields::ShowWalkIn(const TDynamicString &row)
{
    showFields(row, false);
    // The indexes of the two qualifications in qualifications_; the approving unit of each is the
    // next element.
    for (int pair : {0, 2}) {
        const Qualification &qualification = qualifications_[pair];
        const Qualification &approver = qualifications_[pair + 1];
        const bool shown = qualification.names->currentIndex() > 0;
        const bool approved = approver.names->currentIndex() > 0
                              || SelectedCode(qualification.names, qualification.codes).toString() == QLatin1String("0");
        // The same rule as in CheckQualificationPair. A qualification of code "2" without an
        // approver is cleared, and so is an approver without a qualification; code "0" stays
        // without one.
        if (shown && approved)
            continue;
        qualification.names->setCurrentIndex(0);
        approver.names->setCurrentIndex(0);
    }
}

void EnterpriseFields::SetReadOnly(bool readOnly)
{
    // The tax code edtdsbm is left out, so its state does not change here.
    for (QLineEdit *e : {edtdwmc, edtjydz, edtzczj, edtlxdh, edtnsrsbh})
        e->setReadOnly(readOnly);
    for (QComboBox *c : {cbbkfzz, cbbkfzzpzjg, cbbjazz, cbbjazzpzjg})
        c->setEnabled(!readOnly);
    // Disabled whatever the argument is, so that freeing the inputs does not open it.
    cbbczfp->setEnabled(false);
}

bool EnterpriseFields::UnlockForKind(const QString &MZHBJ)
{
    bool ok = false;
    const int kind = MZHBJ.trimmed().toInt(&ok);
    // A blank or non-numeric text and a kind outside the list, such as 3, end here before a
    // control is touched, so the locks stay as they were.
    if (!ok || (kind != 0 && kind != 1 && kind != 2 && kind != 4 && kind != 5))
        return false;
    // Everything is locked first, so that nothing stays open from the enterprise shown before;
    // then the kind frees its own part. Kind 0 opens edtdwmc, 5 opens edtlxdh and 2 all that
    // SetReadOnly covers, while 1 and 4 leave it all locked.
    SetReadOnly(true);
    if (kind == 0)
        edtdwmc->setReadOnly(false);
    else if (kind == 2)
        SetReadOnly(false);
    else if (kind == 5)
        edtlxdh->setReadOnly(false);
    return true;
}

EnterpriseInput EnterpriseFields::Input() const
{
    EnterpriseInput in;
    in.QYID = edtdsbm->text().trimmed();
    in.QYMC = edtdwmc->text().trimmed();
    in.DZ = edtjydz->text().trimmed();
    in.ZCZJ = edtzczj->text().trimmed();
    in.LXDH = edtlxdh->text().trimmed();
    in.NSRSBH = edtnsrsbh->text().trimmed();
    // These two lists have no parallel code list, so the code is looked up again by the name
    // shown.
    in.DJZCLXBM = codeOfName(QStringLiteral("BM_QYZCLX"), QStringLiteral("ZCLX"), cbbzclx->currentText(), QStringLiteral("ZCLXBM"));
    in.CZFPBM = codeOfName(QStringLiteral("BM_CZFPB"), QStringLiteral("CZFP"), cbbczfp->currentText(), QStringLiteral("CZFPBM"));
    // An entry that showFields appended has its code at the same index, so a stored code the list
    // does not offer is returned unchanged while untouched.
    in.KFZZBM = SelectedCode(cbbkfzz, cbbkfzzBM);
    in.KFZZPZJGBM = SelectedCode(cbbkfzzpzjg, cbbkfzzpzjgBM);
    in.JAZZBM = SelectedCode(cbbjazz, cbbjazzBM);
    in.JZZZPSZJGBM = SelectedCode(cbbjazzpzjg, cbbjazzpzjgBM);
    return in;
}

bool EnterpriseFields::CheckQualifications()
{
    struct Pair {
        const char *kind;
        QComboBox *name, *code, *approver;
    };
    for (const Pair &p : {Pair{"开发", cbbkfzz, cbbkfzzBM, cbbkfzzpzjg}, Pair{"建筑", cbbjazz, cbbjazzBM, cbbjazzpzjg}}) {
        // what the operator cannot change is kept as stored, not judged
        if (!p.name->isEnabled() && !p.approver->isEnabled())
            continue;
        // The code is passed beside the name because code "0" is what lets a qualification stand
        // without an approving unit.
        const QualificationCheck check = CheckQualificationPair(QString::fromUtf8(p.kind), p.name->currentText(),
                                                                SelectedCode(p.name, p.code).toString(),
                                                                p.approver->currentText());
        if (check.warning.isEmpty())
            continue;
        ShowWarning(check.warning);
        (check.approverAtFault ? p.approver : p.name)->setFocus();
        // Ends at the first pair at fault; the building pair is judged only when the development
        // pair passed or is locked.
        return false;
    }
    return true;
}

bool EnterpriseFields::HandleKey(QObject *watched, QKeyEvent *key, const std::function<void()> &pick,
                                 const std::function<void()> &next)
{
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (watched == edtdsbm)
            pick();
        else
            next();
        return true;
    }
    // Keys that carry no text, such as the arrows, pass through. For the others a null character
    // from FilterMoneyKey means the key is refused, and returning true keeps it from the edit.
    return watched == edtzczj && !key->text().isEmpty() && FilterMoneyKey(edtzczj, key->text().at(0)).isNull();
}

bool PickWalkInAccount(int pageId)
{
    // The dialog takes its request from the shared SelectParams, so these fields must be set
    // before ShowSelectForm runs.
    SelectParams.Title = QStringLiteral("选择门征户企业");
    SelectParams.TableName = QStringLiteral("BDC_SWDJZB");
    SelectParams.SearchCaptions = QStringLiteral("企业名称,地税编码,纳税人识别号");
    // The number of captions in SearchCaptions; change the two together.
    SelectParams.SearchCount = 3;
    SelectParams.Fields = QStringLiteral("QYID,QYMC,NSRSBH,DZ,MZHBJ");
    SelectParams.Where = QStringLiteral(" MZHBJ=1 ");
    SelectParams.ShowTempHouse = 0;
    SelectParams.KeepAddButton = 0;
    // The form is created only while there is none, and otherwise used again. PageId is therefore
    // set on each call, not just at creation.
    if (!Frmselect)
        Frmselect = new TFrmselect;
    Frmselect->PageId = pageId;
    return ShowSelectForm() == QDialog::Accepted;
}
