#pragma once

#include "platform/ui/navigation/ScreenRegistration.h"

#include <QString>

// The screen classes whose presence on top changes what the engine and the application delegate
// do, named by their types so that renaming a class cannot silently change what they see. A
// class left unset is never on top. applicationScreenClasses() is the one place that names the
// program's own; tests name stand-ins of their own.
class ScreenClasses
{
public:
    // The pairing screen, modal; the application delegate hands it the pushed auth token.
    template <typename Screen> ScreenClasses &withWelcomeScreen()
    {
        m_welcomeScreen = screenClassName<Screen>();
        return *this;
    }
    // The terms re-acceptance screen, modal.
    template <typename Screen> ScreenClasses &withTermsScreen()
    {
        m_termsScreen = screenClassName<Screen>();
        return *this;
    }
    // The contacts upload a launch push may ask for.
    template <typename Screen> ScreenClasses &withContactUploaderScreen()
    {
        m_contactUploaderScreen = screenClassName<Screen>();
        return *this;
    }
    // The push reliability counter, which takes every payload while on top.
    template <typename Screen> ScreenClasses &withPushReliabilityScreen()
    {
        m_pushReliabilityScreen = screenClassName<Screen>();
        return *this;
    }
    // Shows one thread; its snapshot carries the thread's id as "threadId".
    template <typename Screen> ScreenClasses &withThreadScreen()
    {
        m_threadScreen = screenClassName<Screen>();
        return *this;
    }
    // The compose screen, modal.
    template <typename Screen> ScreenClasses &withComposeScreen()
    {
        m_composeScreen = screenClassName<Screen>();
        return *this;
    }
    template <typename Screen> ScreenClasses &withProductDetailScreen()
    {
        m_productDetailScreen = screenClassName<Screen>();
        return *this;
    }

    QString welcomeScreen() const { return m_welcomeScreen; }
    QString termsScreen() const { return m_termsScreen; }
    QString contactUploaderScreen() const { return m_contactUploaderScreen; }
    QString pushReliabilityScreen() const { return m_pushReliabilityScreen; }
    QString threadScreen() const { return m_threadScreen; }
    QString composeScreen() const { return m_composeScreen; }
    QString productDetailScreen() const { return m_productDetailScreen; }

private:
    QString m_welcomeScreen;
    QString m_termsScreen;
    QString m_contactUploaderScreen;
    QString m_pushReliabilityScreen;
    QString m_threadScreen;
    QString m_composeScreen;
    QString m_productDetailScreen;
};

// The program's own screen classes, every role set.
ScreenClasses applicationScreenClasses();
