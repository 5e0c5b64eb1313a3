#include "platform/programstarter.h"

#include <QFile>
#include <QVector>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Everything the child needs, prepared before fork: after it only
// async-signal-safe calls are allowed.
struct ChildSetup {
    QByteArray program;
    QVector<QByteArray> arguments;
    // Pointers into program and arguments, ending with nullptr.
    QVector<char *> argv;
    QByteArray dir;
    bool dropUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Fills setup in place: argv points into its own byte arrays.
void fillSetup(ChildSetup &setup, const QString &program, const QStringList &arguments,
               const QString &dir, ProgramStarter::User user)
{
    setup.program = QFile::encodeName(program);
    for (const QString &argument : arguments)
        setup.arguments.append(argument.toLocal8Bit());
    setup.argv.append(setup.program.data());
    for (QByteArray &argument : setup.arguments)
        setup.argv.append(argument.data());
    setup.argv.append(nullptr);
    setup.dir = QFile::encodeName(dir);
    if (user == ProgramStarter::User::DesktopUser && geteuid() == 0) {
        bool uidOk = false;
        bool gidOk = false;
        const uint uid = qEnvironmentVariable("SUDO_UID").toUInt(&uidOk);
        const uint gid = qEnvironmentVariable("SUDO_GID").toUInt(&gidOk);
        if (uidOk && gidOk && uid != 0) {
            setup.dropUser = true;
            setup.uid = uid;
            setup.gid = gid;
        }
    }
}

class Pipe
{
public:
    Pipe() { m_ok = pipe2(m_fds, O_CLOEXEC) == 0; }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    bool ok() const { return m_ok; }
    int readFd() const { return m_fds[0]; }
    int writeFd() const { return m_fds[1]; }
    void closeRead() { closeFd(m_fds[0]); }
    void closeWrite() { closeFd(m_fds[1]); }

private:
    static void closeFd(int &fd)
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    int m_fds[2] = {-1, -1};
    bool m_ok = false;
};

// Reads exactly size bytes; false at the end of the pipe before that.
bool readAll(int fd, void *data, size_t size)
{
    auto *bytes = static_cast<char *>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// In the forked child: change folder and user, then exec. On failure the
// errno goes to errFd (closed by a successful exec) and the child ends.
[[noreturn]] void execChild(const ChildSetup &setup, int errFd)
{
    bool ok = setup.dir.isEmpty() || chdir(setup.dir.constData()) == 0;
    if (ok && setup.dropUser)
        ok = setgroups(1, &setup.gid) == 0 && setgid(setup.gid) == 0 && setuid(setup.uid) == 0;
    if (ok) {
        execv(setup.program.constData(), setup.argv.data());
    }
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(errFd, &error, sizeof error);
    _exit(127);
}

// True when the child reported no failure before its exec.
bool execSucceeded(Pipe &errors)
{
    errors.closeWrite();
    int error = 0;
    return !readAll(errors.readFd(), &error, sizeof error);
}

} // namespace

qint64 ProgramStarter::startDetached(const QString &program, const QStringList &arguments,
                                     const QString &dir, User user)
{
    ChildSetup setup;
    fillSetup(setup, program, arguments, dir, user);
    Pipe pids;
    Pipe errors;
    if (!pids.ok() || !errors.ok())
        return 0;
    const pid_t middle = fork();
    if (middle < 0)
        return 0;
    if (middle == 0) {
        // The middle child ends at once, so the program is adopted by init
        // and never becomes our zombie.
        setsid();
        const pid_t child = fork();
        if (child == 0)
            execChild(setup, errors.writeFd());
        const qint64 pid = child;
        [[maybe_unused]] const ssize_t written = write(pids.writeFd(), &pid, sizeof pid);
        _exit(0);
    }
    pids.closeWrite();
    qint64 pid = 0;
    const bool gotPid = readAll(pids.readFd(), &pid, sizeof pid);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    if (!gotPid || pid <= 0 || !execSucceeded(errors))
        return 0;
    return pid;
}

int ProgramStarter::runAndWait(const QString &program, const QStringList &arguments,
                               const QString &dir, User user, bool *ok)
{
    *ok = false;
    ChildSetup setup;
    fillSetup(setup, program, arguments, dir, user);
    Pipe errors;
    if (!errors.ok())
        return 0;
    const pid_t child = fork();
    if (child < 0)
        return 0;
    if (child == 0)
        execChild(setup, errors.writeFd());
    const bool started = execSucceeded(errors);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return 0;
    }
    if (!started || !WIFEXITED(status))
        return 0;
    *ok = true;
    return WEXITSTATUS(status);
}
