#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

#include <QLabel>

class QPlainTextEdit;

namespace voltrane::qt {

// The About window's link: a label that assistive technology exposes as a
// link it can press (activated() is its press).
class SiteLink : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void activated();
};

// The About window: program name and version date, the authorship line, and
// a link to the developer's site. Created fresh for every showing, run
// modally over the main window and destroyed after.
class TAboutForm : public QDialog {
    Q_OBJECT

public:
    // Opens an address in the user's browser; the default asks the desktop
    // (the platform's own "open"). Tests pass their own.
    using UrlOpener = std::function<void(const QUrl &)>;

    explicit TAboutForm(QWidget *parent, UrlOpener openUrl = openInBrowser);

    static void openInBrowser(const QUrl &url);
    static QUrl siteUrl();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LblProgSiteMouseEnter();
    void LblProgSiteMouseLeave();
    void LblProgSiteClick();

    UrlOpener openUrl_;
    QPlainTextEdit *MemoLicense = nullptr;
    SiteLink *LblProgSite = nullptr;
};

}  // namespace voltrane::qt
