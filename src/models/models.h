#pragma once
// The typed records the server's replies are read into. Reading is lenient
// where the server varies (numbers as text, missing members, alternative
// keys) and strict where a text or a flag is expected: a member of the wrong
// kind throws TypeError, failing the whole operation.

#include "core/json.h"
#include "core/readers.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <variant>

namespace ruvo {

struct Tag {
    QString id;
    QString name;
    QString epcid;
    OptText tagType;
    OptText state;
    OptText unit;
    OptInt batteryStatus;
    OptDouble minThreshold;
    OptDouble maxThreshold;
    bool alertActive = false;
    qint64 readingCount = 0;
    OptDate lastSeenAt;
    OptText lastSeenByReaderName;
    OptText chipType;
    OptText sku;
    OptText category;
    bool enabled = true;
    OptText description;
    OptText serialNumber;
    OptText locationBuilding;
    OptText locationFloor;
    OptText locationZone;
    OptText locationRoom;
    OptText assignedTo;
    OptDate acquisitionDate;
    OptDouble assetValue;
    OptText assetStatus;
    OptText notes;

    static Tag fromJson(const Json &json);
};

struct TagReading {
    double value = 0;
    QDateTime timestamp;

    static TagReading fromJson(const Json &json);
};

struct TagAlert {
    QString id;
    OptText alertType;
    OptDate triggeredAt;
    OptDate resolvedAt;
    OptDate acknowledgedAt;
    OptDouble triggerValue;
    OptDouble thresholdValue;
    OptText severity;

    static TagAlert fromJson(const Json &json);
};

struct TagEvent {
    QString tagId;
    QString event;
    double lat = 0;
    double lon = 0;
    QDateTime timestamp;
    std::optional<Json> data; // only when the member is an object

    static TagEvent fromJson(const Json &json);
};

// One member of a record as a reader hands it over: a JSON string as its
// unescaped UTF-8 text, any other value as itself (null when absent).
struct MemberValue {
    const Json *value = nullptr;
    std::optional<std::string_view> text;
};

struct MapTag {
    QString id;
    QString name;
    QString epcid;
    OptText state;
    double lat = 0;
    double lon = 0;
    OptDate lastSeenAt;

    // None when the position is missing, exactly 0, 0, or off the globe
    // (latitude beyond ±90, longitude beyond ±180).
    static std::optional<MapTag> fromJson(const Json &json);

    // The members the map reads, by whichever reader found them: the tree
    // reader and the map reply's streaming reader share these rules.
    struct Members {
        MemberValue id, name, epcid, state, lastLat, lastLon, lastSeenAt;
    };
    static std::optional<MapTag> fromMembers(const Members &members);
};

} // namespace ruvo
// A map record holds only implicitly shared Qt values and optionals of
// them, all movable by a plain copy of their bytes: a list of 120,000 grows
// by moving its block, not each record.
Q_DECLARE_TYPEINFO(ruvo::MapTag, Q_RELOCATABLE_TYPE);
namespace ruvo {

struct RecentActivity {
    QString name;
    OptText epcid;
    OptDate timestamp;
    OptDouble value;

    static RecentActivity fromJson(const Json &json);
};

struct TagTemplate {
    QString id;
    QString name;
    OptText tagType;
    OptDouble minThreshold;
    OptDouble maxThreshold;
    OptText unit;
    bool isDefault = false;
    OptText autoDiscoveryNamePrefix;
    OptBool alertOnHighTemperature;
    OptBool alertOnLowTemperature;
    OptBool alertOnLowBattery;
    OptBool alertOnTamper;

    static TagTemplate fromJson(const Json &json);
};

struct TagCategory {
    QString id;
    QString name;
    bool isDefault = false;

    static TagCategory fromJson(const Json &json);
};

struct TagSku {
    QString id;
    QString value;
    OptText label;
    bool isDefault = false;

    static TagSku fromJson(const Json &json);
};

struct Reader {
    QString id;
    QString name;
    QString deviceModel;
    QString desiredState;
    QString observedState;
    QString role;
    OptText macAddress;
    double lat = 0;
    double lon = 0;
    OptDate mqttLastSeen;

    // Heard from over MQTT less than 5 whole minutes ago (a time in the
    // future counts as online).
    bool isOnline() const;

    static Reader fromJson(const Json &json);
};

struct Organisation {
    QString id;
    QString name;
    OptText description;
    OptText logoUrl;
    OptText dppHost;

    static Organisation fromJson(const Json &json);
};

struct UserPublic {
    QString id;
    QString email;
    OptText fullName;
    bool isSuperuser = false;
    bool isActive = true;

    // The full name unless it is blank, else the e-mail address.
    QString displayName() const;

    static UserPublic fromJson(const Json &json);
};

// The two passport parties share their fields but are distinct types.
struct PartyFields {
    QString id;
    QString name;
    OptText address;
    OptText email;
    OptText phone;
    OptText website;
    bool isDefault = false;
};

struct Manufacturer : PartyFields {
    static Manufacturer fromJson(const Json &json);
};

struct Representative : PartyFields {
    static Representative fromJson(const Json &json);
};

struct DppRecord {
    QString id;
    QString gs1Sku;
    OptText productDescription;
    OptText productManufacturerId;
    OptText productRepresentativeId;
    OptDouble co2eKg;
    OptText co2eMethodology;
    OptInt repairabilityScore;
    OptText repairabilityNotes;

    static DppRecord fromJson(const Json &json);
};

struct PassportTemplate {
    QString id;
    QString name;
    OptText logoUrl;
    OptText primaryColor;
    OptText accentColor;
    OptText fontFamily;
    bool isDefault = false;
    OptText autoBindTagType;
    OptText autoBindChipManufacturer;

    static PassportTemplate fromJson(const Json &json);
};

struct DemoBanner {
    bool enabled = false;
    OptInt purgeIntervalHours;

    // The banner used when the server's cannot be fetched.
    static DemoBanner defaults() { return {}; }
    static DemoBanner fromJson(const Json &json);
};

// A record a screen hands over with a pushed location, so the detail screen
// can show it before its own fetch returns.
using Attached = std::variant<std::monostate, Reader, Tag, UserPublic>;

} // namespace ruvo
