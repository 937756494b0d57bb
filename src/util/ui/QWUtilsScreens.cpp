// The two screen helpers of QWUtils: scenes by storyboard name and identifier,
// and the application's error alert.
#include "util/QWUtils.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/StoryboardRegistry.h"
#include "platform/ui/ViewController.h"

ViewController *QWUtils::getControllerInstanceInStoryboard(const QString &storyboard, const QString &identifier)
{
    return StoryboardRegistry::instantiate(storyboard, identifier);
}

void QWUtils::showErrorMessage(const QString &message)
{
    showErrorMessage(message, {});
}

void QWUtils::showErrorMessage(const QString &message, std::function<void()> dismissed)
{
    auto *alert = new AlertView(QStringLiteral("错误"), message, nullptr, QStringLiteral("确定"));
    if (dismissed)
        alert->setClickedHandler([dismissed = std::move(dismissed)](int) { dismissed(); });
    alert->show();
}
