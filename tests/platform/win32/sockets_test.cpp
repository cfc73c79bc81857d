// The real Winsock sockets on the loopback interface, with a client of the test's own:
// listening, accepting without waiting, reading what has arrived, writing, a peer that
// has gone, a port that another socket holds, and small handles.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "platform/win32/platform_services.h"

namespace dialwise::platform::win32 {
namespace {

// A blocking client socket of the test's own on 127.0.0.1.
class Client {
 public:
  explicit Client(int port) : socket_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { ::closesocket(socket_); }
  bool connected() const { return connected_; }
  bool send_text(const std::string& text) {
    return ::send(socket_, text.data(), static_cast<int>(text.size()), 0) ==
           static_cast<int>(text.size());
  }
  void finish_sending() { ::shutdown(socket_, SD_SEND); }
  std::string read_until_closed() {
    std::string bytes;
    char buffer[4096];
    for (int got; (got = ::recv(socket_, buffer, sizeof buffer, 0)) > 0;) bytes.append(buffer, got);
    return bytes;
  }

 private:
  SOCKET socket_;
  bool connected_ = false;
};

// A port that nothing listens on now: one the system hands out, given back.
int free_port() {
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::closesocket(s);
  return ntohs(address.sin_port);
}

// A connection the system may need a moment to queue; asked again after short sleeps,
// as the program's own loop would on its next passes.
int accept_soon(Sockets& net, int listener) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (const int connection = net.accept(listener)) return connection;
    Sleep(5);
  }
  return 0;
}

// What has arrived once the client has finished sending (its end of stream is there).
std::string read_everything(Sockets& net, int connection, size_t expected) {
  std::string bytes;
  for (int attempt = 0; attempt < 500 && bytes.size() < expected; ++attempt) {
    bytes += net.receive(connection, 1 << 20).bytes;
    if (bytes.size() < expected) Sleep(5);
  }
  return bytes;
}

// Asks again after short sleeps until the condition holds (at most 2.5 s).
template <typename Condition>
bool wait_until_true(Condition condition) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (condition()) return true;
    Sleep(5);
  }
  return false;
}

class Win32SocketsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(start_winsock()); }
  void SetUp() override {
    port_ = free_port();
    ASSERT_NE(port_, 0);
    listener_ = net_.open_listener(port_);
    ASSERT_NE(listener_, 0);
  }
  void TearDown() override { net_.close(listener_); }

  Sockets& net_ = win32_sockets();
  int port_ = 0;
  int listener_ = 0;
};

TEST_F(Win32SocketsTest, ServesAClientFromAcceptToClose) {
  EXPECT_EQ(net_.accept(listener_), 0);  // nothing pending: no waiting
  Client client(port_);
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.send_text("GET / HTTP/1.1\r\n\r\n"));
  client.finish_sending();
  const int connection = accept_soon(net_, listener_);
  ASSERT_NE(connection, 0);
  EXPECT_NE(connection, listener_);
  EXPECT_GT(connection, 0);
  EXPECT_LE(connection, INT16_MAX);
  EXPECT_EQ(read_everything(net_, connection, 18), "GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(net_.receive(connection, 1 << 20).bytes, "");  // nothing left, and no waiting
  EXPECT_EQ(net_.send_some(connection, "answer"), 6);
  net_.close(connection);
  EXPECT_EQ(client.read_until_closed(), "answer");
}

TEST_F(Win32SocketsTest, ReceivingTakesEveryByteAndAnAnswerThatFitsGoesOutWhole) {
  Client client(port_);
  std::string request(48 * 1024, '\0');
  for (size_t i = 0; i < request.size(); ++i) request[i] = static_cast<char>(i * 131 % 256);
  ASSERT_TRUE(client.send_text(request));
  client.finish_sending();
  const int connection = accept_soon(net_, listener_);
  ASSERT_NE(connection, 0);
  EXPECT_EQ(read_everything(net_, connection, request.size()), request);
  const std::string page(32 * 1024, 'p');
  EXPECT_EQ(net_.send_some(connection, page), static_cast<long>(page.size()));
  net_.close(connection);
  EXPECT_EQ(client.read_until_closed(), page);
}

TEST_F(Win32SocketsTest, APeerThatHasGoneCostsNothing) {
  int connection = 0;
  {
    Client client(port_);
    ASSERT_TRUE(client.connected());
    connection = accept_soon(net_, listener_);
    ASSERT_NE(connection, 0);
  }  // the client closes before it is answered
  Sleep(50);
  EXPECT_EQ(net_.receive(connection, 1 << 20).bytes, "");
  net_.send_some(connection, std::string(256 * 1024, 'x'));  // taken or refused, no error
  net_.close(connection);
}

TEST_F(Win32SocketsTest, ReceiveTellsWhenTheClientHasFinishedAndSendSomeTakesWhatFits) {
  Client client(port_);
  ASSERT_TRUE(client.send_text("GET /reading.json HTTP/1.1\r\n\r\n"));
  const int connection = accept_soon(net_, listener_);
  ASSERT_NE(connection, 0);
  Sockets::Received received;
  wait_until_true([&] {
    Sockets::Received more = net_.receive(connection, 1 << 16);
    received.bytes += more.bytes;
    return received.bytes.size() >= 32;
  });
  EXPECT_EQ(received.bytes, "GET /reading.json HTTP/1.1\r\n\r\n");
  EXPECT_FALSE(net_.receive(connection, 1 << 16).ended);  // still open, nothing new
  EXPECT_EQ(net_.receive(connection, 4).bytes, "");
  client.finish_sending();
  EXPECT_TRUE(wait_until_true([&] { return net_.receive(connection, 16).ended; }));

  // A send takes what the connection's buffer holds now and never waits.
  const std::string page(4 << 20, 'p');
  long taken = 0;
  for (int round = 0; round < 100 && taken < static_cast<long>(page.size()); ++round) {
    const long put = net_.send_some(connection, std::string_view(page).substr(taken));
    ASSERT_GE(put, 0);
    if (put == 0) break;  // full: the client is not reading
    taken += put;
  }
  EXPECT_GT(taken, 0);
  EXPECT_LE(taken, static_cast<long>(page.size()));
  net_.close(connection);
  EXPECT_EQ(net_.send_some(connection, "x"), -1);  // a closed connection
  EXPECT_TRUE(net_.receive(connection, 16).ended);
}

// The main loop sleeps on each socket's event: a connection in the backlog, bytes not
// read yet, room to send wake it; a socket with nothing to say leaves it asleep, and a
// condition that held before the wait began is seen by the wait all the same.
TEST_F(Win32SocketsTest, EachSocketsEventWakesTheWaitForWhatItWaitsFor) {
  auto ready_within = [&](int handle, bool read, bool write, DWORD ms) {
    WaitSet set;
    net_.add_waits(handle, read, write, set);
    if (set.waitables.size() != 1) return false;
    const HANDLE event = reinterpret_cast<HANDLE>(set.waitables[0].handle);
    return WaitForSingleObject(event, ms) == WAIT_OBJECT_0;
  };
  EXPECT_FALSE(ready_within(listener_, true, false, 50));  // no client yet
  Client client(port_);
  ASSERT_TRUE(client.connected());
  EXPECT_TRUE(ready_within(listener_, true, false, 2000));  // a connection to accept
  const int connection = accept_soon(net_, listener_);
  ASSERT_NE(connection, 0);
  EXPECT_FALSE(ready_within(connection, true, false, 50));  // nothing sent yet
  ASSERT_TRUE(client.send_text("GET / HTTP/1.1\r\n\r\n"));
  Sleep(50);  // the bytes are there before the wait begins
  EXPECT_TRUE(ready_within(connection, true, false, 2000));
  EXPECT_EQ(read_everything(net_, connection, 18), "GET / HTTP/1.1\r\n\r\n");
  EXPECT_FALSE(ready_within(connection, true, false, 50));   // all read
  EXPECT_TRUE(ready_within(connection, false, true, 2000));  // room to send
  WaitSet unknown;
  net_.add_waits(12345, true, false, unknown);
  EXPECT_TRUE(unknown.waitables.empty());
  net_.close(connection);
}

TEST_F(Win32SocketsTest, APortThatAnotherSocketHoldsGivesNoListener) {
  EXPECT_EQ(net_.open_listener(port_), 0);
  for (int port : {0, -1, 65536}) EXPECT_EQ(net_.open_listener(port), 0) << port;
}

TEST_F(Win32SocketsTest, UnknownHandlesAreIgnored) {
  for (int handle : {0, 12345, -4}) {
    EXPECT_EQ(net_.accept(handle), 0);
    EXPECT_EQ(net_.receive(handle, 16).bytes, "");
    EXPECT_EQ(net_.send_some(handle, "x"), -1);
    net_.close(handle);
  }
}

}  // namespace
}  // namespace dialwise::platform::win32
