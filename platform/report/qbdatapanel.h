#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QList>
#include <QStringList>

#include "qbdocument.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;

// The data of a design, edited as lists: its parameters (name, type, default,
// label), its datasets (name, data source, statement with :NAME parameters)
// and its bands (kind, height, dataset of a detail, field of a group). The
// design is changed only by OK, and only when every entry is sound: names
// present and unique, every dataset with a statement.
class QBDesignDataDialog : public QDialog {
    Q_OBJECT
public:
    enum Page { ParametersPage = 0, DatasetsPage = 1, BandsPage = 2 };

    // sources: the names of the project's data sources a dataset may choose
    // ("" is the project's default).
    QBDesignDataDialog(const std::shared_ptr<XmlElement> &design, const QStringList &sources, Page page,
                       QWidget *parent = nullptr);

    void accept() override;

    // Kinds of band in the order they print.
    static const QStringList &bandKinds();

private:
    struct Parameter {
        QString name, type, defaultValue, label;
    };
    struct Dataset {
        QString name, source, sql;
    };
    struct Band {
        QString kind;
        int height = 400;
        QString dataset, field;
        std::shared_ptr<XmlElement> element;  // the band it came from; its objects stay
    };

    QWidget *parametersPage();
    QWidget *datasetsPage();
    QWidget *bandsPage();
    void showParameter();
    void showDataset();
    void showBand();
    QString problem() const;
    void write();

    std::shared_ptr<XmlElement> design_;
    QList<Parameter> parameters_;
    QList<Dataset> datasets_;
    QList<Band> bands_;
    bool filling_ = false;

    QTabWidget *tabs_;
    QListWidget *parameterList_;
    QLineEdit *parameterName_, *parameterDefault_, *parameterLabel_;
    QComboBox *parameterType_;
    QListWidget *datasetList_;
    QLineEdit *datasetName_;
    QComboBox *datasetSource_;
    QPlainTextEdit *datasetSql_;
    QListWidget *bandList_;
    QComboBox *bandKind_, *bandDataset_;
    QSpinBox *bandHeight_;
    QLineEdit *bandField_;
};

// What one object shows: fixed text, a field of the current row, a parameter
// or a sum, and the number format of the value ("#,##0.00").
class QBObjectBindingDialog : public QDialog {
    Q_OBJECT
public:
    QBObjectBindingDialog(const std::shared_ptr<XmlElement> &object, const QStringList &parameters,
                          QWidget *parent = nullptr);
    void accept() override;

private:
    std::shared_ptr<XmlElement> object_;
    QComboBox *kind_, *name_, *format_;
    QLineEdit *text_;
};

// The page of a design: paper size, orientation and the four margins. OK
// writes the template's Page (size in centimetres, margins in twips).
class QBPageSetupDialog : public QDialog {
    Q_OBJECT
public:
    QBPageSetupDialog(const std::shared_ptr<XmlElement> &page, QWidget *parent = nullptr);
    void accept() override;

private:
    void paperChosen();

    std::shared_ptr<XmlElement> page_;
    QComboBox *paper_;
    QRadioButton *portrait_, *landscape_;
    QDoubleSpinBox *width_, *height_;
    QSpinBox *top_, *bottom_, *left_, *right_;
};

// What an object that is not a text shows, by its kind: a chart (type,
// dataset, category, value columns, title), a cross table (dataset, row,
// column and value fields), a picture (its file), a legend (its entries, one a
// line), a line (its direction) and a barcode (symbology and what it encodes).
// The dataset's fields are offered in lists and may be typed as well. The
// object is changed only by OK, and only when what it needs is given.
class QBObjectPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // fieldsOf gives the columns of a dataset ("" the band's own rows).
    using FieldSource = std::function<QStringList(const QString &dataset)>;
    QBObjectPropertiesDialog(const std::shared_ptr<XmlElement> &object, const QStringList &datasets,
                             const QStringList &parameters, FieldSource fieldsOf, QWidget *parent = nullptr);
    void accept() override;

private:
    QComboBox *fieldCombo(const char *name, const QString &value);
    void datasetChosen();
    void barcodeSourceChosen();

    std::shared_ptr<XmlElement> object_;
    QStringList parameters_;
    FieldSource fieldsOf_;
    QComboBox *chartType_ = nullptr, *dataset_ = nullptr, *category_ = nullptr;
    QListWidget *values_ = nullptr;
    QLineEdit *title_ = nullptr, *file_ = nullptr;
    QComboBox *rowField_ = nullptr, *columnField_ = nullptr, *valueField_ = nullptr;
    QPlainTextEdit *items_ = nullptr;
    QComboBox *direction_ = nullptr, *symbology_ = nullptr, *barcodeSource_ = nullptr, *barcodeValue_ = nullptr;
};
