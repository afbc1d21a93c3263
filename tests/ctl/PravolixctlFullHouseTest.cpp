// A full house, through a real pravolixd: members of the group pravolix (other
// uids, by setpriv's setresuid) leak connections. One user holds a quarter
// of the places at most, root still gets its answer, and once every place
// is taken a viewer gets the busy line and pravolixctl its busy status.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "ChildProcess.h"
#include "CtlRun.h"
#include "ServiceProcess.h"
#include "ViewerMessages.h"

namespace pravolix::ctl::test {
namespace {

using namespace std::chrono_literals;
using pravolix::service::test::countOf;
using pravolix::service::test::ServiceProcess;

constexpr int kPlaces = 64;
constexpr int kPerUser = kPlaces / 4;

// The group pravolix as the service sees it: the machine's own, or one
// that only the service's mount namespace knows (a copy of /etc/group with
// it added, bound over the file), so the test leaves the machine as it was.
// In a chroot no mount namespace can be made (its root is no mount point to
// make private); there the group is added for the test and removed after it.
struct ViewerGroup {
    gid_t gid = 0;
    std::string groupFile;  // empty: the machine's group
    bool added = false;     // added by the test: removed when it goes

    ViewerGroup(gid_t id, std::string file, bool add = false)
        : gid(id), groupFile(std::move(file)), added(add) {}
    ViewerGroup(const ViewerGroup&) = delete;
    ViewerGroup& operator=(const ViewerGroup&) = delete;
    ~ViewerGroup() {
        if (added) pravolix::test::ChildProcess::run("groupdel", {kViewerGroup}, 10s);
    }
};

std::unique_ptr<ViewerGroup> viewerGroup(const pravolix::test::TempDir& folder) {
    if (const group* found = getgrnam(kViewerGroup))
        return std::make_unique<ViewerGroup>(found->gr_gid, std::string{});
    gid_t gid = 64100;
    while (getgrgid(gid)) ++gid;
    if (pravolix::test::ChildProcess::run("unshare", {"--mount", "true"}, 5s).exitCode != 0) {
        if (pravolix::test::ChildProcess::run(
                "groupadd", {"--gid", std::to_string(gid), kViewerGroup}, 10s)
                .exitCode != 0)
            return nullptr;
        return std::make_unique<ViewerGroup>(gid, std::string{}, true);
    }
    auto made = std::make_unique<ViewerGroup>(gid, folder.file("group"));
    pravolix::test::writeFile(made->groupFile, pravolix::test::readFile("/etc/group") +
                                                   kViewerGroup + ":x:" + std::to_string(gid) +
                                                   ":\n");
    return made;
}

// A user's script that opens `count` connections and keeps them: each
// connection's first line is written out, one a line.
class Leak {
public:
    Leak(const std::string& socket, uid_t uid, gid_t gid, int count) {
        process_ = std::make_unique<pravolix::test::ChildProcess>(
            "setpriv",
            std::vector<std::string>{
                "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                "--clear-groups", "/usr/bin/python3", "-c",
                "import socket,sys,time\n"
                "held=[]\n"
                "for i in range(int(sys.argv[2])):\n"
                "    s=socket.socket(socket.AF_UNIX)\n"
                "    s.connect(sys.argv[1])\n"
                "    f=s.makefile('rb')\n"
                "    print(f.readline().decode().strip(),flush=True)\n"
                "    held.append((s,f))\n"
                "time.sleep(3600)\n",
                socket, std::to_string(count)},
            pravolix::test::outputRead());
        for (int i = 0; i < count; ++i) {
            const auto line = process_->readLine(5s);
            if (!line) break;
            const ServiceMessage message = decodeServiceMessage(QByteArray::fromStdString(*line));
            if (message.type == ServiceMessage::Type::Hello) ++welcomed;
            if (message.type == ServiceMessage::Type::Busy) busy.push_back(message);
        }
    }

    int welcomed = 0;
    std::vector<ServiceMessage> busy;

private:
    std::unique_ptr<pravolix::test::ChildProcess> process_;
};

TEST(PravolixctlFullHouse, AUserHoldsAQuarterRootAnswersAndPastTheLimitIsBusyWithStatus5) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run viewers as other users";
    pravolix::test::TempDir folder;
    const auto group = viewerGroup(folder);
    if (!group) GTEST_SKIP() << "no group pravolix, and no way to make one for the test";
    // Other users must reach the socket, and run a copy of pravolixctl.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string socket = folder.file("pravolixd.sock");
    const std::string program = folder.file("pravolixctl");
    std::filesystem::copy_file(PRAVOLIXCTL_PATH, program);
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);

    ServiceProcess::Options options = pravolix::service::test::run(
        "[device]\ndescription = PRAVOLIX VM\nserial = PV000001\nscenario = steady\nvalue = 742\n",
        "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=800\n[Service]\nSocket=" + socket + "\n");
    options.groupFile = group->groupFile;
    ServiceProcess service(options);
    ASSERT_TRUE(service.notify().waitFor("READY=1", 10s)) << service.journal();
    ASSERT_TRUE(service.waitForJournal("Viewers are served on", 5s)) << service.journal();
    ASSERT_TRUE(service.notify().waitFor("STATUS=1 monitor: PV000001 742 mm Hg ok", 10s))
        << service.journal();

    // One user's leak: a quarter of the places, the rest turned away with the busy line.
    Leak leak(socket, 64201, group->gid, kPerUser + 4);
    EXPECT_EQ(leak.welcomed, kPerUser) << service.journal();
    ASSERT_EQ(leak.busy.size(), 4u) << service.journal();
    EXPECT_EQ(leak.busy[0].message,
              "The station service is busy: it serves 16 viewers, 16 of them for 64201 (uid "
              "64201), as many as one user may hold; try again later");
    EXPECT_EQ(leak.busy[0].viewers, static_cast<std::size_t>(kPerUser));

    // Root is not locked out.
    CtlRun status(socket, {"status"});
    ASSERT_TRUE(status.finish());
    EXPECT_EQ(status.exitCode(), 0) << status.errors();
    EXPECT_EQ(status.outputLines(), std::vector<std::string>{"PV000001 742 mm Hg ok"});
    std::this_thread::sleep_for(300ms);  // root's connection gone from the count

    // Three more users fill the house.
    std::vector<std::unique_ptr<Leak>> others;
    for (uid_t uid : {64202u, 64203u, 64204u}) {
        others.push_back(std::make_unique<Leak>(socket, uid, group->gid, kPerUser));
        EXPECT_EQ(others.back()->welcomed, kPerUser) << uid;
    }

    // Past the limit, another member's viewer gets the busy line, and the close.
    Leak late(socket, 64205, group->gid, 1);
    ASSERT_EQ(late.busy.size(), 1u) << service.journal();
    const std::string full =
        "The station service is busy: it serves 64 viewers, as many as it may; try again later";
    EXPECT_EQ(late.busy[0].message, full);
    EXPECT_EQ(late.busy[0].viewers, static_cast<std::size_t>(kPlaces));
    const std::vector<std::string> member{"setpriv", "--reuid=64205",
                                          "--regid=" + std::to_string(group->gid),
                                          "--clear-groups", program};
    CtlRun busy(socket, {"status"}, member);
    ASSERT_TRUE(busy.finish());
    EXPECT_EQ(busy.exitCode(), 5) << busy.errors();
    EXPECT_EQ(busy.errors(), "pravolixctl: " + full + "\n");
    EXPECT_EQ(busy.output(), "");

    // The leaking user's further tries: one journal line for the lot.
    Leak again(socket, 64201, group->gid, 3);
    EXPECT_EQ(again.busy.size(), 3u);
    EXPECT_EQ(countOf(service.journal(), "Viewers of 64201 (uid 64201) reached 16"), 1u)
        << service.journal();
    EXPECT_EQ(countOf(service.journal(), "reached 16"), 1u) << service.journal();
}

}  // namespace
}  // namespace pravolix::ctl::test
