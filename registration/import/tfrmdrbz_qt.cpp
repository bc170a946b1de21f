/*
 * Builds a fixed help text about the import column layouts and shows it in a modal dialog.
 * ShowImportHelp is the entry point: it makes the window if Frmdrbz_qt is null and runs it. The
 * constructor fills the memo from HelpText, and the button does nothing but close. Because the
 * dialog is deleted once its modal run ends and the destructor clears the pointer, the next call
 * starts with a new window.
 */
#include "tfrmdrbz_qt.h"

#include <QStringList>

#include "ui_tfrmdrbz_qt.h"

TFrmdrbz_qt *Frmdrbz_qt = nullptr;

// Static, so the text can be had without a window. The column counts, lengths and allowed values
// are plain literals, derived from no table or check; a change to the import rules has to be
// carried over here by hand.
QString TFrmdrbz_qt::HelpText()
{
    // The 65-dash rule frames the sections, while the 20-dash one sets off the notes inside an
    // invoice section.
    const QString rule = QString(65, QLatin1Char('-'));
    const QString shortRule = QString(20, QLatin1Char('-'));
    const QStringList lines{
        QStringLiteral("1、自然人导入："),
        rule,
        QStringLiteral("字段顺序：一共11个字段，括号里是字段允许的值。"),
        QStringLiteral("1、证件类型（所有允许的证件类型名称）"),
        QStringLiteral("2、证件号（未判断具体证件号码格式，仅判断不的超过30个字符）\t"),
        QStringLiteral("3、姓名（30个字符）"),
        QStringLiteral("4、性别（男、女其中之一）"),
        QStringLiteral("5、家庭地址（100个字符）"),
        QStringLiteral("6、手机号码（30个字符）"),
        QStringLiteral("7、单位电话号码（30个字符）"),
        QStringLiteral("8、国籍（所有允许的国家名称）"),
        QStringLiteral("9、文化程度（所有允许的文化程度名称）"),
        QStringLiteral("10、家庭电话（30个字符）"),
        QStringLiteral("11、出生日期（数值型 例如2008年01月01号，应该表示成20080101）"),
        rule,
        QString(),
        QStringLiteral("2、房产导入："),
        rule,
        QStringLiteral("字段顺序：一共6个字段。括号里是字段允许的值。"),
        QStringLiteral("1、不动产项目名称（所有允许存在的有效项目）"),
        QStringLiteral("2、房产类型（所有允许的房产类型名称）"),
        QStringLiteral("3、房屋坐落（所有允许的地址名称）"),
        QStringLiteral("4、房号（60个字符）"),
        QStringLiteral("5、建筑面积（12位数字，最多允许4位小数）"),
        QStringLiteral("6、房产属性（一手房、二手房其中之一）"),
        rule,
        QString(),
        QStringLiteral("3、建筑发票导入："),
        rule,
        QStringLiteral("字段顺序：一共10个字段，括号里是字段允许的值。"),
        QStringLiteral("1、建筑项目名称（所有有效的建筑项目名称）"),
        QStringLiteral("2、发票名称（有效的建筑发票名称）"),
        QStringLiteral("3、发票代码（有效的建筑发票代码）"),
        QStringLiteral("4、发票号码（有效的建筑发票号码）"),
        QStringLiteral("5、序号（随意，导入系统会重新生成对应的序号）"),
        QStringLiteral("6、付款方名称（有效的企业名称）"),
        QStringLiteral("7、开票标记（税务机关代开、企业自开、企业代开3个其中一个）"),
        QStringLiteral("8、金额（允许16位数值，最多允许2位小数）"),
        QStringLiteral("9、结算项目（所有有效的结算项目名称）"),
        QStringLiteral("10、开票日期（数值型 例如2008年01月01号，应该表示成20080101）"),
        shortRule,
        QStringLiteral("其他说明："),
        QStringLiteral("  1、不允许多个付款方。收款方默认本单位。"),
        QStringLiteral("  2、记录条数在小于1000条。（记录多了程序运算时间较长）。"),
        QStringLiteral("  3、多条发票明细的时候，付款方信息、开票标记 取第一条记录。"),
        QStringLiteral("  4、不允许导入已经存在的发票。对一批数据里重复的发票处理成多条明细。"),
        QStringLiteral("  5、导入所有发票均为补录发票。"),
        rule,
        QString(),
        QStringLiteral("4、不动产发票导入"),
        rule,
        QStringLiteral("字段顺序：一共23个字段，括号里是字段允许的值。"),
        QStringLiteral("1、不动产项目名称（所有有效的不动产项目名称）"),
        QStringLiteral("2、发票名称（有效的不动产发票名称）"),
        QStringLiteral("3、发票代码（有效的不动产发票代码）"),
        QStringLiteral("4、发票号码（有效的不动产发票号码）"),
        QStringLiteral("5、序号（随意，导入系统会重新生成对应的序号）"),
        QStringLiteral("6、房产坐落（所有允许的地址名称）"),
        QStringLiteral("7、房号（有效的房号）"),
        QStringLiteral("8、付款方名称1（自然人的姓名）"),
        QStringLiteral("9、证件号1（和付款方名称1对应的自然人人的证件号）"),
        QStringLiteral("10、比例1（属于付款方1的付款比例，全额为100）"),
        QStringLiteral("11、付款方名称2（自然人的姓名）"),
        QStringLiteral("12、证件号2（和付款方名称2对应的自然人人的证件号）"),
        QStringLiteral("13、比例2（属于付款方2的付款比例，全额为100）"),
        QStringLiteral("14、付款方名称3（自然人的姓名）"),
        QStringLiteral("15、证件号3（和付款方名称3对应的自然人人的证件号）"),
        QStringLiteral("16、比例3（属于付款方3的付款比例，全额为100）"),
        QStringLiteral("17、开票标记（税务机关代开、企业自开、企业代开3个其中一个）"),
        QStringLiteral("18、面积类型（建筑面积、套内面积2个其中一个）"),
        QStringLiteral("19、面积（允许12位数值，最多允许4位小数）"),
        QStringLiteral("20、单价（允许12位数值，最多允许6位小数）"),
        QStringLiteral("21、金额（允许16位数值，最多允许2位小数）"),
        QStringLiteral("22、款项性质（所有允许的款项性质名称）"),
        QStringLiteral("23、开票日期（数值型 例如2008年01月01号，应该表示成20080101）"),
        shortRule,
        QStringLiteral("其他说明："),
        QStringLiteral("\t1、所有导入的发票处置（获得）方式默认为100（购买）。"),
        QStringLiteral("\t2、至少需要有一个付款方信息，就是说"),
        QStringLiteral("           付款方名称1、证件号1、比例1 3个字段不允许为空。"),
        QStringLiteral("\t   付款方名称2、证件号2、比例2这3个字段可以允许同时为空，"),
        QStringLiteral("\t   付款方名称3、证件号3、比例3可以允许同时为空。"),
        QStringLiteral("\t3、不允许导入已经存在的发票。对一批数据里重复的发票处理成多条明细。"),
        QStringLiteral("\t4、导入所有发票均为补录发票。"),
        QString(),
        rule,
    };
    // The separator goes between lines only, so there is no trailing newline; an empty QString in
    // the list becomes a blank line.
    return lines.join(QLatin1Char('\n'));
}

TFrmdrbz_qt::TFrmdrbz_qt(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmdrbz_qt)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // CustomizeWindowHint switches off the default title bar buttons, so the title and the close
    // button have to be named again.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui->Memo1->setBackgroundRole(QPalette::Button);
    QPalette p = ui->Memo1->palette();
    // Text editors paint their area with the Base colour, so the background role alone would leave
    // the memo looking like an input field.
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    ui->Memo1->setPalette(p);
    ui->Memo1->setPlainText(HelpText());
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmdrbz_qt::Button1Click);
}

TFrmdrbz_qt::~TFrmdrbz_qt()
{
    // The comparison keeps an instance made elsewhere from clearing the pointer to the shared
    // window.
    if (Frmdrbz_qt == this)
        Frmdrbz_qt = nullptr;
    // Frees the generated holder object; the widgets themselves are children of the dialog and go
    // with it.
    delete ui;
}

QString TFrmdrbz_qt::MemoText() const
{
    return ui->Memo1->toPlainText();
}

void TFrmdrbz_qt::Button1Click()
{
    close();
}

void ShowImportHelp()
{
    if (!Frmdrbz_qt)
        Frmdrbz_qt = new TFrmdrbz_qt;
    // Blocks until the window is closed. The dialog is deleted on the way out, so Frmdrbz_qt is
    // null again afterwards and must not be used here.
    Frmdrbz_qt->exec();
}
