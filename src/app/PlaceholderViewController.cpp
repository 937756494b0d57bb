#include "app/PlaceholderViewController.h"
#include "util/KXColorHelper.h"

PlaceholderViewController::PlaceholderViewController(const QString &title, QWidget *parent)
    : ViewController(parent)
{
    setTitle(title);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, KXColorHelper::kelvuraBackColor());
    setPalette(pal);
}
