#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

// A modal message window with a title, a long text, an optional warning
// picture, "OK" and an optional "Go back" button. Set it up before it is
// shown; after the modal run `goback` tells which button closed it.
class OVMessage : public QDialog {
    Q_OBJECT
public:
    explicit OVMessage(QWidget* parent = nullptr);

    void setTitle(const QString& title) { m_title = title; }
    void setMsg(const QString& msg) { m_msg = msg; }
    void setAllowGoBack(bool allow) { m_allowGoBack = allow; }
    void setIswarning(bool warning) { m_iswarning = warning; }

    QString title() const { return m_title; }
    QString msg() const { return m_msg; }
    bool allowGoBack() const { return m_allowGoBack; }
    bool iswarning() const { return m_iswarning; }
    bool goback() const { return m_goback; }

    QPushButton* cmdGoBackButton() const { return m_cmdGoBack; }  // the outlet "cmdGoBack"
    QPushButton* cmdOK() const { return m_cmdOK; }
    QLabel* pic() const { return m_pic; }
    QTextEdit* txtMsg() const { return m_txtMsg; }

public slots:
    void cmdOKClicked();
    void cmdGoBack();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void windowDidLoad();

    QPushButton* m_cmdGoBack = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QLabel* m_pic = nullptr;
    QTextEdit* m_txtMsg = nullptr;
    bool m_goback = false;
    QString m_title;
    QString m_msg;
    bool m_allowGoBack = false;
    bool m_iswarning = false;
    bool m_loaded = false;
};
