#pragma once

#include <QObject>

// Keyboard behaviour shared by every screen. On a desktop only one setting has an
// effect: with "resign on touch outside" a click outside the text field that has
// the focus takes the focus away from it. The toolbar settings are kept for the
// screens that ask for them.
class KeyboardManager : public QObject
{
    Q_OBJECT
public:
    static KeyboardManager *sharedInstance();

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool shouldResignOnTouchOutside() const { return m_resignOnTouchOutside; }
    void setShouldResignOnTouchOutside(bool resign);
    bool shouldToolbarUsesTextFieldTintColor() const { return m_toolbarTint; }
    void setShouldToolbarUsesTextFieldTintColor(bool uses) { m_toolbarTint = uses; }
    bool enableAutoToolbar() const { return m_autoToolbar; }
    void setEnableAutoToolbar(bool enable) { m_autoToolbar = enable; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyboardManager();
    void updateFilter();

    bool m_enabled = false;
    bool m_resignOnTouchOutside = false;
    bool m_toolbarTint = false;
    bool m_autoToolbar = true;
    bool m_filtering = false;
};
