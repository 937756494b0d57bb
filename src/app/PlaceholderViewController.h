#pragma once

#include "platform/ui/ViewController.h"

// An empty screen with a title, standing in for a tab whose screen is not there yet.
class PlaceholderViewController : public ViewController
{
    Q_OBJECT
public:
    explicit PlaceholderViewController(const QString &title, QWidget *parent = nullptr);
};
