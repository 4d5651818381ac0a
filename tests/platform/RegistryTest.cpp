/*
 * Tests ReadCarrierKey, WriteCarrierKey and registryPath against a registry file in a temporary
 * directory, chosen through the ZEP_REGISTRY environment variable. The fixture writes two sections
 * named by subkeys, one of them nested with a backslash. TearDown unsets the variable so it does
 * not carry over into later tests.
 */
#include "platform/Registry.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zep {
namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::writeFile(m_dir.file("registry.ini"), "[RIZ\\VEZADU]\r\n"
                                                    "Path=C:\\ZEP\r\n"
                                                    "Account = 12345\r\n"
                                                    "Empty=\r\n"
                                                    "\r\n"
                                                    "[RIZ]\r\n"
                                                    "Path=outer\r\n");
        use(m_dir.file("registry.ini"));
    }
    void TearDown() override { ::unsetenv("ZEP_REGISTRY"); }

    // A fatal assertion inside this helper only returns from the helper, not from the calling
    // test.
    static void use(const std::string &file) { ASSERT_EQ(::setenv("ZEP_REGISTRY", file.c_str(), 1), 0); }

    test::TempDir m_dir;
};

TEST_F(Registry, ReadsValuesBySubkeyAndNameWithoutRegardToCase)
{
    struct Case {
        const char *name;
        const char *subkey;
        const char *value;
    };
    // A subkey names a whole section, matched without regard to case. RIZ and RIZ\VEZADU are
    // separate sections, and VEZADU alone matches neither. A missing or empty value reads as "".
    const Case cases[] = {
        {"Path", "RIZ\\VEZADU", "C:\\ZEP"},
        {"path", "riz\\vezadu", "C:\\ZEP"},
        {"ACCOUNT", "Riz\\Vezadu", "12345"},
        {"Path", "RIZ", "outer"},
        {"Empty", "RIZ\\VEZADU", ""},
        {"Missing", "RIZ\\VEZADU", ""},
        {"Path", "RIZ\\OTHER", ""},
        {"Path", "VEZADU", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.subkey) + " " + c.name);
        EXPECT_EQ(ReadCarrierKey(c.name, c.subkey), c.value);
    }
}

TEST_F(Registry, AMissingFileReadsAsEmpty)
{
    use(m_dir.file("none.ini"));
    EXPECT_EQ(ReadCarrierKey("Path", "RIZ\\VEZADU"), "");
}

TEST_F(Registry, WrittenValuesAreReadBackAndOthersKept)
{
    // New keys and sections are created beside the existing ones and Account is changed in place,
    // while untouched values still read back.
    ASSERT_TRUE(WriteCarrierKey("Port", "riz\\vezadu", "COM1"));
    ASSERT_TRUE(WriteCarrierKey("account", "RIZ\\VEZADU", "777"));
    ASSERT_TRUE(WriteCarrierKey("Mode", "RIZ\\LINK", "2"));
    EXPECT_EQ(ReadCarrierKey("PORT", "RIZ\\VEZADU"), "COM1");
    EXPECT_EQ(ReadCarrierKey("Account", "RIZ\\VEZADU"), "777");
    EXPECT_EQ(ReadCarrierKey("Path", "RIZ\\VEZADU"), "C:\\ZEP");
    EXPECT_EQ(ReadCarrierKey("Mode", "RIZ\\LINK"), "2");
    EXPECT_EQ(ReadCarrierKey("Path", "RIZ"), "outer");
}

TEST_F(Registry, TheFileDefaultsWhenTheVariableIsUnsetOrEmpty)
{
    EXPECT_EQ(registryPath(), m_dir.file("registry.ini"));
    use("");
    // An empty variable falls back to the default path, just as an unset one does.
    EXPECT_EQ(registryPath(), "/etc/zep/registry.ini");
    ::unsetenv("ZEP_REGISTRY");
    EXPECT_EQ(registryPath(), "/etc/zep/registry.ini");
}

} // namespace
} // namespace zep
