/*
 * Passes the parent on; the behaviour is in the header's overrides.
 */
#include "AppLauncherView.h"

AppLauncherView::AppLauncherView(QWidget *parent) : LauncherView(parent)
{}
