#pragma once

#include <QTabWidget>

#include <optional>

// A page control that can have no active page: a blank page without a tab
// stands for "none", as a stored page name that matches no page asks for.
// The active page chooses the machine that is polled, so it changes only by a
// deliberate choice: a click on a tab or the program itself, never the mouse
// wheel over the tabs nor Ctrl+Tab.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    // Adds a page whose tab is shown or hidden.
    int addPage(QWidget* page, const QString& caption, bool tabVisible);

    QWidget* activePage() const;       // nullptr when none
    void setActivePage(QWidget* page); // nullptr: none
    bool isPage(QWidget* w) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    static bool isPageStepKey(const QKeyEvent* event);

    // What the tab widget's own layout is made of: the sizes its tab bar
    // and its page stack ask for, and its own size.
    struct LayoutInputs {
        QSize barHint, barMinimum, stackHint, stackMinimum, size;
        bool barShown = false;
        bool operator==(const LayoutInputs&) const = default;
    };
    LayoutInputs layoutInputs() const;

    QWidget* m_none;
    std::optional<LayoutInputs> m_laidOut;
};
