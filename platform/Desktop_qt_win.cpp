#include "Desktop.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryFile>

#include <string>

#include <windows.h>
#include <shellapi.h>

namespace platform {

namespace {

// The shell's narrow calls read the ANSI code page, so every path is handed to
// them in it; the shell then sees the same path as the window shows.
std::string toAnsi(const QString &text)
{
    const std::wstring wide = text.toStdWString();
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &result[0], size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size) - 1);
    return result;
}

// One command-line argument in double quotes, by the rules programs use to split
// their command line: backslashes count only before a quote, so a path with
// blanks stays one argument and a trailing backslash cannot swallow the quote.
std::string quoteArgument(const std::string &argument)
{
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        quoted += c;
        backslashes = 0;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

// The program registered for text files, found through a probe file in the
// current directory; empty when there is none or the probe cannot be made.
std::string textFileProgram()
{
    QTemporaryFile probe(QStringLiteral("XXXXXX.txt"));
    if (!probe.open())
        return std::string();
    const std::string probeName = toAnsi(QDir::toNativeSeparators(probe.fileName()));
    if (probeName.empty())
        return std::string();
    char program[MAX_PATH + 1] = {};
    const auto found = reinterpret_cast<INT_PTR>(FindExecutableA(probeName.c_str(), nullptr, program));
    if (found <= 32)
        return std::string();
    return std::string(program);
} // the probe file is removed here

} // namespace

QVariant appsUseLightTheme()
{
    QSettings settings(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    return settings.value(QStringLiteral("AppsUseLightTheme"), QVariant());
}

void openInEditor(const QString &path, QObject *, const OpenFailure &failed)
{
    // The shell answers at once, so every failure is known before this returns.
    const QString notepad = QStringLiteral("c:\\Program Files\\Notepad++\\notepad++.exe");
    const std::string editor = QFile::exists(notepad) ? toAnsi(notepad) : textFileProgram();
    if (editor.empty()) {
        failed(QStringLiteral("no program is registered for text files"));
        return;
    }
    const std::string parameters = quoteArgument(toAnsi(QDir::toNativeSeparators(path)));
    const auto started =
        reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", editor.c_str(), parameters.c_str(), nullptr, SW_SHOW));
    if (started <= 32)
        failed(QStringLiteral("the editor %1 cannot be started (error %2)")
                   .arg(QString::fromLocal8Bit(editor.c_str()))
                   .arg(started));
}

void openFile(const QString &path, QObject *, const OpenFailure &failed)
{
    // The file's own verb, as a double click in the file manager uses.
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    const auto started =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (started > 32)
        return;
    if (started == SE_ERR_NOASSOC)
        failed(QStringLiteral("no program is registered for its type"));
    else if (started == ERROR_FILE_NOT_FOUND || started == ERROR_PATH_NOT_FOUND)
        failed(QStringLiteral("it, or the program registered for it, does not exist"));
    else
        failed(QStringLiteral("no program could be started for it (error %1)").arg(started));
}

QString profileDirectory()
{
    const QString profile = qEnvironmentVariable("USERPROFILE");
    if (!profile.isEmpty())
        return QDir::fromNativeSeparators(profile);
    return QDir::homePath();
}

} // namespace platform
