#pragma once

// The platform's user-interface layer on Qt Widgets. Screens are written much as on the phone:
//
//   Application            the window, touch blocking, network-activity flag, icon badge,
//                          idle-timer flag, orientation changes and the shake gesture
//   ApplicationWindow      the one window of the device's size: status bar, content area,
//                          modal screens and dialogs all inside it
//   ViewController         a screen: lazy view, appearance/rotation/keyboard callbacks, title,
//                          navigation item, modal presentation, persistView/restoreView
//   NavigationController   a stack of screens with a NavigationBar and a bottom Toolbar
//   NavigationItem         what the bar shows for a screen (title, title view, items, back)
//   BarButtonItem          system, text, image and custom-view items, fixed/flexible spaces
//   TabBarController       tabs of screens, each with a TabBarItem (title, image, tag)
//   Navigator              opens screens by URL through its URLMap and the
//                          ViewControllerRegistry; top screen, snapshot for other threads,
//                          saving and restoring the open screens
//   URLMap                 patterns to screens (shared, modal, parent) or object operations,
//                          counted per owner, under one lock; URLAction says how to open
//   registerScreen<T>      maps a pattern to a screen class and its factory in one typed call
//   AlertView, ActionSheet non-blocking dialogs with delegates; tests press their buttons
//   Animation              fades and frame moves; zero duration under tests
//   Keyboard               simulated keyboard following the focus of text inputs
//   Pasteboard             the general pasteboard
//   ViewHierarchy          finds subviews by class name
//   Switch                 the on/off switch of settings rows (click, space, drag across)
//   ScrollView             plain vertical scrolling (wheel, keys, drag) with room for the keyboard
//
// Everything here runs on the main thread except Navigator::openURL (queued from other
// threads), Navigator::topScreenSnapshot, the URL map and the application's flags and badge.

#include "platform/ui/app/ActionSheet.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/Animation.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationWindow.h"
#include "platform/ui/app/Keyboard.h"
#include "platform/ui/app/Pasteboard.h"
#include "platform/ui/app/ScreenSnapshot.h"
#include "platform/ui/app/ViewHierarchy.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationBar.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/navigation/NavigatorURL.h"
#include "platform/ui/navigation/ScreenRegistration.h"
#include "platform/ui/navigation/TabBarController.h"
#include "platform/ui/navigation/TabBarItem.h"
#include "platform/ui/navigation/Toolbar.h"
#include "platform/ui/navigation/URLAction.h"
#include "platform/ui/navigation/URLMap.h"
#include "platform/ui/navigation/ViewController.h"
#include "platform/ui/navigation/ViewControllerRegistry.h"
