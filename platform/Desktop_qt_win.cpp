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

// One command-line argument in double quotes, by the rules programs use to split
// their command line: backslashes count only before a quote, so a path with
// blanks stays one argument and a trailing backslash cannot swallow the quote.
std::wstring quoteArgument(const std::wstring &argument)
{
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted += c;
        backslashes = 0;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

// The program registered for text files, found through a probe file in the
// user's temporary directory, which the program may write wherever it was
// started; empty when there is none or the probe cannot be made.
std::wstring textFileProgram()
{
    QTemporaryFile probe(QDir::tempPath() + QStringLiteral("/XXXXXX.txt"));
    if (!probe.open())
        return std::wstring();
    const std::wstring probeName = QDir::toNativeSeparators(probe.fileName()).toStdWString();
    wchar_t program[MAX_PATH + 1] = {};
    const auto found = reinterpret_cast<INT_PTR>(FindExecutableW(probeName.c_str(), nullptr, program));
    if (found <= 32)
        return std::wstring();
    return std::wstring(program);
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
    // Its wide calls take every path as the window shows it.
    const QString notepad = QStringLiteral("c:\\Program Files\\Notepad++\\notepad++.exe");
    const std::wstring editor = QFile::exists(notepad) ? notepad.toStdWString() : textFileProgram();
    if (editor.empty()) {
        failed(QStringLiteral("no program is registered for text files"));
        return;
    }
    const std::wstring parameters = quoteArgument(QDir::toNativeSeparators(path).toStdWString());
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", editor.c_str(), parameters.c_str(), nullptr, SW_SHOW));
    if (started <= 32)
        failed(QStringLiteral("the editor %1 cannot be started (error %2)")
                   .arg(QString::fromStdWString(editor))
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
