// TUpload: the upload run. It walks the upload status table pldstat, builds a PLD file for
// each unsent manifest from the day's shipment tables, sends it, stamps the row with the
// outcome, and lists the files the data centre did not accept in control.zep.
#pragma once

#include "upload/References.h"
#include "upload/Segments.h"

#include <chrono>
#include <memory>
#include <string>

class QWidget;

namespace zep {

class DataSession;
class DataTable;
class TMsg;
class TServices;
class TSystemSettings;

// Results of BuildFile besides 0 and the exchange's codes.
constexpr int kNoShipmentTable = -1;
constexpr int kNoPackageTable = -2;
constexpr int kNoInvoiceTable = -99;
constexpr int kPldNotWritten = -3;

// The carrier's own name and head office, written as the ship-to of a consolidated
// clearance.
struct CarrierAddress {
    static constexpr const char *kName = "ZEP CANADA LTD";
    static constexpr const char *kStreet = "2900 CARRIER WAY";
    static constexpr const char *kCity = "MISSISSAUGA";
    static constexpr const char *kState = "ON";
    static constexpr const char *kPostal = "L5T2Y6";
    static constexpr const char *kCountry = "CA";
};

class TUpload {
public:
    TUpload();
    ~TUpload();
    TUpload(const TUpload &) = delete;
    TUpload &operator=(const TUpload &) = delete;

    // Walks pldstat (data directory) and builds, sends and stamps every unsent row.
    void ProcessPending(QWidget *window);
    // Builds and sends the file of one manifest; 0 when the data centre took it (or there
    // was nothing to send), kNoShipmentTable / kNoPackageTable / kNoInvoiceTable when a
    // daily table is missing, kPldNotWritten when the file could not be written, else the
    // exchange's code with `message`.
    int BuildFile(QWidget *window, const std::string &manifest, std::string &message, bool metric,
                  const std::string &sequence, std::chrono::year_month_day fileDate);
    // Writes a segment identifier and counts it for the shipment's *SA.
    void WriteSegmentId(const std::string &identifier);

private:
    struct Totals {
        long packages = 0;
        double billWeight = 0, dimWeight = 0, totalWeight = 0;
        double declaredValue = 0, invoice = 0, freight = 0, tax = 0;
    };

    // Selection of the shipment rows and the file.
    bool eligible();
    bool selected(std::string &lastTrack);
    bool openTables(const std::string &transDir, const std::string &day);
    void closeTables();
    // The manifest's file at `path`: the number of its shipments (0: no file made), or -1
    // when it could not be written.
    long writeFile(const std::string &path, long sequence);

    // Segments of this file.
    void writeHeader(long sequence, const std::string &closeDate);
    void writeAA();
    void writeShipment();
    void writeBA();
    void writeSA();
    void segment(const std::string &bytes);
    void segment(const pld::Layout &layout, std::initializer_list<pld::Value> values);
    Totals shipmentTotals();
    std::string serviceCode();
    std::string billingCode();
    std::string firstPackageTrack();

    // Address segments.
    // One address as it is written: the country goes through the country lookup unless
    // `keepCountry`; telephone and fax follow the telephone rule for `phoneCountry`.
    struct Address {
        std::string contact, name, line1, line2, line3, city, province, postal, country;
        bool keepCountry = false;
        std::string phone, fax, phoneCountry, account, taxId;
    };
    void writeAddresses();
    void writeAddress(const char *type, const Address &a);
    Address shipperAddress(bool translateCountry);
    Address partyAddress(const char *prefix, bool withAccount);
    Address soldTo();
    Address shipTo();
    Address returnLabelShipper();
    bool combinedParty(Address &a);
    void setSoldToFlag();
    bool writeBillTo();
    bool writeDutyPayer();

    int returnService();

    // Options, references and packages.
    void option(const pld::Builder &segment);
    void writeShipmentOptions();
    bool billOfMaterials();
    std::string withCustomerId(std::string value);
    void writeReference(int type, const std::string &qualifier, const std::string &value);
    void writeShipmentReferences();
    void writePackageReferences();
    void writePackageOptions();
    void writeCod();
    void writePackages();
    void writePackage(int number);

    // Notifications.
    void writeNotifications();
    void writeNotification(const std::string &type, int slot, const std::string &given);

    // International records.
    void writeInvoiceTexts();
    std::string brokerCode();
    void writeCustoms();
    void writeConsolidatedEntry();
    void writeCommodity(DataTable *line, int number);
    void writeCommodities();
    void writeInvoice();

    // Handling records: ISC, return-label payers, dry ice, dangerous goods.
    void writeIscTypes();
    void writeReturnPayers();
    void writeDryIce();
    void writeDangerousGoods(int packageNumber);

    TSystemSettings &m_settings;
    DataSession &m_session;
    std::unique_ptr<TMsg> m_pld;
    std::unique_ptr<TMsg> m_control;
    std::unique_ptr<ReferenceTables> m_references;
    std::unique_ptr<TServices> m_services;
    std::string m_manifest;
    std::string m_account;
    std::string m_closeDate;
    bool m_metric = false;
    int m_segments = 0;
    std::string m_segmentBytes; // the segment being laid out, its room kept from one to the next
    long m_shipments = 0;
    Totals m_totals;
    bool m_soldTo = false;
    bool m_internationalGoods = false;

    DataTable *m_ship = nullptr;
    DataTable *m_package = nullptr;
    DataTable *m_invoice = nullptr;
    DataTable *m_dangerous = nullptr;
    DataTable *m_commodity = nullptr;
    DataTable *m_shipper = nullptr;
    DataTable *m_isc = nullptr; // isctypes, kept open for the run
};

} // namespace zep
