#include "app/IntroViewController.h"

#include "app/ABCIntroView.h"
#include "model/AppKeys.h"
#include "platform/UIAnimations.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Window.h"
#include "util/QWUtils.h"

#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace {
constexpr int kSwitchDurationMs = 1000;
}

IntroViewController::IntroViewController(QWidget *parent)
    : ViewController(parent)
{ }

void IntroViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto *intro = new ABCIntroView(rect(), this);
    intro->setDelegate(this);
    m_introView = intro;
    intro->show();
    intro->setFocus();
}

void IntroViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    if (m_introView)
        m_introView->setGeometry(rect());
}

void IntroViewController::onDoneButtonPressed()
{
    UserDefaults::setValue(AppKeys::kHideInforViewKey, QStringLiteral("YES"));
    if (!UserDefaults::synchronize())
        qDebug() << "The preferences could not be written.";

    Window *window = Window::keyWindow();
    if (!window)
        window = qobject_cast<Window *>(this->window());
    QPointer<Window> target(window);
    UIAnimations::animate(kSwitchDurationMs, [target] {
        if (!target)
            return;
        ViewController *tabs =
            QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Main"), QStringLiteral("MainTabbarController"));
        if (!tabs)
            return;
        target->setRootViewController(tabs);
        if (UIAnimations::enabled()) {
            // The tab bar fades in over the intro's place.
            auto *effect = new QGraphicsOpacityEffect(tabs);
            effect->setOpacity(0.0);
            tabs->setGraphicsEffect(effect);
            auto *fade = new QPropertyAnimation(effect, "opacity", tabs);
            fade->setDuration(kSwitchDurationMs);
            fade->setStartValue(0.0);
            fade->setEndValue(1.0);
            QPointer<ViewController> guard(tabs);
            QObject::connect(fade, &QPropertyAnimation::finished, tabs, [guard] {
                if (guard)
                    guard->setGraphicsEffect(nullptr);
            });
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
    });
}
