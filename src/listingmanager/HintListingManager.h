#pragma once
#include <QFrame>

class QLabel;

// The main screen's hint next to its listing-manager picture: the listing
// manager takes the place of Feeds and Recent Uploads, with a link to its
// help page. A click on the link opens the page and closes the popover.
class HintListingManager : public QFrame {
    Q_OBJECT
public:
    explicit HintListingManager(QWidget* parent = nullptr);

    static QString hintText();  // the plain text
    void setupHintText();
    // Opens the link and closes the window that holds the hint; handled.
    bool textView_clickedOnLink_atIndex(const QString& link);

    QLabel* textView = nullptr;
};
