#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class CDesignerView;
class CDocTemplate;

// The one document of the three kinds (design ".qbr", book ".bok", data
// ".qbp"). It holds no content: that lives in the control of its view, which
// loads it from the path and saves it when the document is saved. While any
// document exists the font bar's two combos are on.
class CQBReaderDoc : public QObject {
    Q_OBJECT
public:
    CQBReaderDoc(CDocTemplate *tmpl, const QString &path, const QString &title, QObject *parent = nullptr);
    ~CQBReaderDoc() override;

    CDocTemplate *GetDocTemplate() const { return m_pTemplate; }
    // The kind, by the template's document name: "设计", "书本" or "QBP".
    bool IsDesign() const;
    bool IsData() const;

    QString GetPathName() const { return m_strPathName; }
    // Takes a new path (after Save As): the title becomes its file name and
    // the path joins the recent files.
    void SetPathName(const QString &path);
    QString GetTitle() const { return m_strTitle; }
    // The title of a document without a path here (a design from the report server).
    void SetTitle(const QString &title) { m_strTitle = title; }
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true);

    void SetView(CDesignerView *view) { m_pView = view; }
    CDesignerView *GetFirstView() const { return m_pView; }

    // Saves through the view's control; a failing control's error is shown,
    // the document stays modified and false comes back.
    virtual bool OnSaveDocument(const QString &path);
    // Save (57603): to the path, or as Save As when there is none or the file
    // cannot be written. Save As (57604): path "" asks for one first with the
    // kind's filter. False when cancelled or failed.
    bool DoFileSave();
    bool DoSave(const QString &path, bool replace = true);
    // The close question for a modified document: Yes saves, No passes,
    // Cancel (or a failed save) keeps the document open.
    bool SaveModified();
    // The document is closed: when it was the last one, the combos go off.
    void OnCloseDocument();

    // 57603 and 57604; false for other commands.
    bool OnCommand(int id);

    // The documents open now, oldest first.
    static QList<CQBReaderDoc *> Documents();

signals:
    void pathNameChanged(const QString &path);

private:
    static void enableFontCombos(bool on);

    CDocTemplate *m_pTemplate;
    QString m_strPathName;
    QString m_strTitle;
    bool m_bModified = false;
    bool m_bClosed = false;
    QPointer<CDesignerView> m_pView;
};
