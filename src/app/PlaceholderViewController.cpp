#include "app/PlaceholderViewController.h"

PlaceholderViewController::PlaceholderViewController(const QString &title, QWidget *parent)
    : ViewController(parent)
{
    setTitle(title);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xe2, 0xea, 0xeb));
    setPalette(pal);
}
