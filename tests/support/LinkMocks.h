// Stand-ins for the link component's interfaces, for tests of the code that drives them.
#pragma once

#include "link/LinkInterfaces.h"

#include <gmock/gmock.h>

namespace zep::test {

// gmock mock of ILinkSession: each method records its calls and, unless a test gives it an action,
// does nothing and leaves its reference arguments as they were.
class MockSession : public ILinkSession {
public:
    MOCK_METHOD(void, Initialise, (), (override));
    // mode is written through the reference, so a test sets it with an action such as
    // SetArgReferee.
    MOCK_METHOD(void, Connect, (int &mode), (override));
    MOCK_METHOD(void, Disconnect, (), (override));
    MOCK_METHOD(void, GetErrorInfo, (int &code, std::string &text), (override));
};

// A test can check the kind, user and password passed in with EXPECT_CALL matchers.
class MockAccount : public INetworkAccount {
public:
    MOCK_METHOD(void, SetAccount, (int kind, const std::string &user, const std::string &password), (override));
};

// gmock mock of IZEPlinkHTTP2. Without an action, GetValue returns an empty string and the
// reference outputs of calls such as Exchange, ListMail, ReceiveMail and GetAccessAccount stay
// untouched.
class MockHttp2 : public IZEPlinkHTTP2 {
public:
    MOCK_METHOD(std::string, GetValue, (const std::string &name), (override));
    MOCK_METHOD(void, SetValue, (const std::string &name, const std::string &text), (override));
    MOCK_METHOD(void, GetVersion, (std::int16_t & major, std::int16_t &minor), (override));
    MOCK_METHOD(void, SetLogging, (int on), (override));
    MOCK_METHOD(void, GetErrorInfo, (int &code, std::string &text), (override));
    MOCK_METHOD(void, GetErrorDetail, (int &code, std::string &text), (override));
    MOCK_METHOD(void, Exchange,
                (int kind, const std::string &request, std::string &responseText, std::string &responseFile,
                 std::int16_t &inFile),
                (override));
    MOCK_METHOD(void, Commission, (const std::string &requestPath, std::string &responsePath), (override));
    // count and headerBase are outputs; matchers such as testing::_ accept any value for the plain
    // ints.
    MOCK_METHOD(void, ListMail, (int a, int b, int c, int d, int &count, std::string &headerBase), (override));
    MOCK_METHOD(void, ReceiveMail,
                (int a, const std::string &messageId, int b, int c, int d, int &ok, std::string &fileBase),
                (override));
    MOCK_METHOD(void, AcknowledgeMail, (int a, const std::string &messageId, int b, int &ok), (override));
    MOCK_METHOD(void, SendMessageFile,
                (int kind, const std::string &path, const std::string &messageName, const std::string &mailboxId,
                 int a, int b, const std::string &messageClass),
                (override));
    MOCK_METHOD(void, GetAccessAccount,
                (std::string & user, std::string &password, std::string &third, std::string &fourth), (override));
};

// gmock mock of IZEPlinkHTTP3; SendFile returns nothing, so expectations on it only check the
// arguments.
class MockHttp3 : public IZEPlinkHTTP3 {
public:
    MOCK_METHOD(void, SendFile,
                (const std::string &path, int a, const std::string &mailboxId, const std::string &reference,
                 const std::string &sequence, int b),
                (override));
};

} // namespace zep::test
