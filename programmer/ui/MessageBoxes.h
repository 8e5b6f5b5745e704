#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

// The program's modal boxes. Each is built here with its caption, icon,
// buttons, default and Escape button, and centred on the screen. Tests put a
// responder in place that answers the boxes instead of showing them.
class MessageBoxes {
public:
    enum class Kind { Error, Confirm, Information, StandardError };
    enum class Answer { Ok, Yes, No };

    struct Request {
        Kind kind;
        QString caption;
        QString text;
        QString detail = {};  // second line, under the text; empty for none
    };
    using Responder = std::function<Answer(const Request&)>;

    static constexpr const char* ErrorCaption = "Error";
    static constexpr const char* ConfirmCaption = "Confirm";
    static constexpr const char* InformationCaption = "Information";
    static constexpr const char* OkText = "OK";
    static constexpr const char* YesText = "&Yes";
    static constexpr const char* NoText = "&No";

    // "Error", error icon, "OK"; detail, when given, is a second line.
    static void Error(QWidget* parent, const QString& text, const QString& detail = {});
    // "Confirm", question icon, "&Yes" (default) and "&No" (Escape and
    // closing the box). True only for Yes.
    static bool Confirm(QWidget* parent, const QString& text);
    // "Information", information icon, "OK".
    static void Information(QWidget* parent, const QString& text);
    // For an error that ends a handler: the application title as caption,
    // error icon, "OK", and the error's text with a full stop where due.
    static void StandardError(QWidget* parent, const QString& errorText, const QString& detail = {});

    // Runs a handler body so that no exception reaches the event loop: one
    // that escapes is shown by the standard error display.
    template <class Body>
    static void Guard(QWidget* parent, Body&& body)
    {
        try {
            body();
        } catch (const std::exception& e) {
            StandardError(parent, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            StandardError(parent, QString::fromLatin1(UnknownErrorText));
        }
    }

    // Replaces the on-screen boxes; an empty responder shows them again.
    // Returns the previous responder.
    static Responder SetResponder(Responder responder);

private:
    static constexpr const char* UnknownErrorText = "Unexpected error";

    static Answer Show(const Request& request, QWidget* parent);
};
