// The EPOS/Sennheiser provider in the call audio device against a stand-in of the vendor's service
// (a Python TCP server speaking the service's XML) on loopback: the device relays the connection
// to the port of the service's data file, the softphone registers, the application's ringing call
// reaches the service, the headset's answer comes back as an off-hook key for the headset's audio
// device, and the close logs out and ends the connection.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/headset/epos/sennheiser_headset_provider.h"
#include "audio/headset/hook_keys.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "test/audio/coreaudio/ios_dsp_fixture.h"
#include "test/sdk/common/socket/socket_test_util.h"
#include "test/test_paths.h"

namespace {

class SennheiserServiceTest : public IosDspTest {
protected:
    void SetUp() override
    {
        IosDspTest::SetUp();
        mux->SetClock(nullptr);
        root = std::filesystem::temp_directory_path() / ("epos-service-" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        setenv("HUBLIO_SYSTEM_ROOT", root.c_str(), 1);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        std::string script = std::string(HublioSourceDir()) + "/test/audio/headset/epos/service/epos_service.py";
        service = fork();
        if (service == 0) {
            dup2(out[1], 1);
            execlp("python3", "python3", script.c_str(), root.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (line.size() < 16 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        ASSERT_EQ(line, "ready") << "the service did not start";
        CoreAudioSimAddDevice({"EPOS IMPACT 1060", "EPOS IMPACT 1060", "EPOS IMPACT 1060:1395:a012",
                               kAudioDeviceTransportTypeUSB, 1, 2, 48000});
        dsp = static_cast<ios_dsp*>(IAudioPhone::Create(mux, &log, 160, &tcp, new SennheiserHeadsetProvider));
        dsp->SetUser(&user);
    }
    void TearDown() override
    {
        if (service > 0) {
            kill(service, SIGTERM);
            waitpid(service, nullptr, 0);
        }
        unsetenv("HUBLIO_SYSTEM_ROOT");
        std::filesystem::remove_all(root);
        IosDspTest::TearDown();
    }
    std::string Received()
    {
        std::ifstream in(root / "received.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TCPSocketProvider tcp;
    std::filesystem::path root;
    pid_t service = -1;
};

TEST_F(SennheiserServiceTest, ACallAnsweredAtTheHeadsetThroughTheService)
{
    const char* id = "EPOS IMPACT 1060\nEPOS IMPACT 1060";
    SocketScript script(mux);
    script.When([&] { return Received().find("ReqEnableLogging") != std::string::npos; },
                [&] {
                    dsp->StartHookDevice(id);
                    dsp->SendHookKey(id, KEY_INCALL, 1, "100", "Ann");
                })
        .When([&] { return !user.keys.empty(); }, [&] { dsp->Close(); })
        .When([&] { return user.closed > 0; }, [] {});
    ASSERT_TRUE(script.Run()) << "steps done: " << script.StepsDone() << "; the service received:\n" << Received();
    EXPECT_EQ(user.keys, std::vector<std::string>{std::string(id) + " " + std::to_string(KEY_OFFHOOK)});
    std::string got = Received();
    for (const char* line : {"ReqEstablishConnection ReqID=1 SFName=velmora Dravetti", "ReqSFLoggedIn SFID=42 ReqID=2",
                             "ReqActiveDeviceChanged ReqID=4 SFID=42 HSSTATUS=1 HeadsetPath=PID_A012",
                             "ReqIncomingCall SFID=42 ReqID=6 CallID=0 CallerName=Ann", "ReqSFLoggedOut",
                             "ReqTerminateConnection"})
        EXPECT_NE(got.find(line), std::string::npos) << line << " not in:\n" << got;
}

}  // namespace
