#include "platform/ui/StoryboardRegistry.h"

#include "platform/ui/ViewController.h"

#include <QHash>
#include <QtGlobal>

namespace {
QHash<QString, StoryboardRegistry::Factory> &scenes()
{
    static QHash<QString, StoryboardRegistry::Factory> s;
    return s;
}

QString keyOf(const QString &storyboard, const QString &identifier)
{
    return storyboard + QLatin1Char('\n') + identifier;
}
} // namespace

void StoryboardRegistry::registerScene(const QString &storyboard, const QString &identifier, Factory factory)
{
    if (factory)
        scenes().insert(keyOf(storyboard, identifier), std::move(factory));
    else
        scenes().remove(keyOf(storyboard, identifier));
}

bool StoryboardRegistry::contains(const QString &storyboard, const QString &identifier)
{
    return scenes().contains(keyOf(storyboard, identifier));
}

ViewController *StoryboardRegistry::instantiate(const QString &storyboard, const QString &identifier)
{
    const auto it = scenes().constFind(keyOf(storyboard, identifier));
    if (it == scenes().constEnd()) {
        qWarning("StoryboardRegistry: no scene \"%s\" in storyboard \"%s\"", qPrintable(identifier),
                 qPrintable(storyboard));
        Q_ASSERT_X(false, "StoryboardRegistry::instantiate", "unknown storyboard scene");
        return nullptr;
    }
    return it.value()();
}

void StoryboardRegistry::clear()
{
    scenes().clear();
}
