#pragma once

#include <QString>

#include <optional>
#include <utility>

// The icon a message box shows beside its text.
enum class MessageIcon { None, Information, Warning, Error, Question };

// How a step of an action ends: the action goes on, or it stops here. A stop is silent (the dealer was told
// already, or there is nothing to tell), or it shows one message box first, or it shows the default error box
// (the application's name as caption, the error icon, the text) first. Checks and routines return it, and
// the handler that runs them acts on it (carryOn, platform/widgets/Outcomes.h): after a stop, nothing else of
// that action runs. Nothing is thrown to say "stop here"; an exception is the unexpected, which one backstop
// shows (platform/widgets/Outcomes.h).
class [[nodiscard]] Outcome
{
  public:
    enum class Kind { GoOn, Stop, Message, DefaultError };

    static Outcome goOn() { return Outcome(Kind::GoOn); }
    static Outcome stop() { return Outcome(Kind::Stop); }
    static Outcome message(QString text, QString caption, MessageIcon icon)
    {
        Outcome outcome(Kind::Message);
        outcome.m_text = std::move(text);
        outcome.m_caption = std::move(caption);
        outcome.m_icon = icon;
        return outcome;
    }
    static Outcome defaultError(QString text)
    {
        Outcome outcome(Kind::DefaultError);
        outcome.m_text = std::move(text);
        outcome.m_icon = MessageIcon::Error;
        return outcome;
    }

    Kind kind() const { return m_kind; }
    bool goesOn() const { return m_kind == Kind::GoOn; }
    // The box's text and icon; the caption of a message (the default error's is the application's name).
    const QString &text() const { return m_text; }
    const QString &caption() const { return m_caption; }
    MessageIcon icon() const { return m_icon; }

    friend bool operator==(const Outcome &, const Outcome &) = default;

  private:
    explicit Outcome(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    QString m_text;
    QString m_caption;
    MessageIcon m_icon = MessageIcon::None;
};

// A step that makes a value: the value, or the outcome that stopped the step before it had one.
template <typename T> class [[nodiscard]] Result
{
  public:
    Result(T value) : m_value(std::move(value)) {}
    // stopped must not go on: a step without its value has nothing to go on with.
    Result(Outcome stopped) : m_outcome(stopped.goesOn() ? Outcome::stop() : std::move(stopped)) {}

    bool goesOn() const { return m_value.has_value(); }
    // Go on when there is a value, else the stop.
    const Outcome &outcome() const { return m_outcome; }

    const T &value() const & { return *m_value; }
    T &value() & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    const T &operator*() const & { return *m_value; }
    T &operator*() & { return *m_value; }
    const T *operator->() const { return &*m_value; }
    T *operator->() { return &*m_value; }

  private:
    std::optional<T> m_value;
    Outcome m_outcome = Outcome::goOn();
};
