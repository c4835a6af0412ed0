#!/usr/bin/env python3
"""Writes fixture.json, the seed data of the sample platform server.

Deterministic: the same script always writes the same file, so the fixture
is committed together with this script. Times are written relative to the
moment the server starts: a member "<name>_ago_min": N becomes "<name>" =
now - N minutes when the server loads the file, so the data always looks
recent. Members whose name starts with "_" are the server's own (passwords,
one-time-code secrets, reading profiles) and never leave the server.

The big sets are not in the file: the server makes them at start from the
descriptions written here, the same on every start. "generated_tags" fills
one organisation up to thousands of tags (with their alerts and events), and
each sensor tag's "_reading_profile" gives its readings.

Run:  tools/sample-server/generate_fixture.py  (rewrites fixture.json beside it)
"""

import json
import os
import random
import uuid

rng = random.Random(20261215)


def new_id():
    return str(uuid.UUID(int=rng.getrandbits(128), version=4))


def pick(seq):
    return seq[rng.randrange(len(seq))]


def rnd(a, b, digits=1):
    return round(rng.uniform(a, b), digits)


ORGS = [
    {
        "id": new_id(),
        "name": "Nordhafen Cold Chain GmbH",
        "description": "Refrigerated warehousing and last-mile delivery in the port of Hamburg.",
        # Served by the sample server itself, without a token.
        "logo_url": "/api/v1/uploads/logo.png",
        "dpp_host": "dpp.nordhafen.example",
        "_city": (53.5413, 9.9666),
        "_prefix": "NH",
    },
    {
        "id": new_id(),
        "name": "Alpine Pharma Logistics AG",
        "description": "GDP-compliant storage and transport of medicines across the Alps.",
        "logo_url": None,
        "dpp_host": None,
        "_city": (47.5596, 7.5886),
        "_prefix": "AP",
    },
    {
        # Just signed up: no readers, tags, catalog or events yet.
        "id": new_id(),
        "name": "Lakeside Depot",
        "description": "Onboarded this week; nothing is set up yet.",
        "logo_url": None,
        "dpp_host": None,
        "_city": (47.6603, 9.1758),
        "_prefix": "LD",
    },
]

# Sample accounts. Their passwords are sample data of this server only.
TOTP_SECRET = "RUVOSAMPLETWOSTEPVERIFICATION234"
USERS = [
    {"email": "admin@ruvo.example", "full_name": "Ada Admin", "is_superuser": True,
     "is_active": True, "_password": "ruvo-admin", "_sample_note": "superuser"},
    {"email": "operator@ruvo.example", "full_name": "Otto Operator", "is_superuser": False,
     "is_active": True, "_password": "ruvo-operator",
     "_totp_secret": TOTP_SECRET,
     "_recovery_codes": ["7kq2-m4xp", "c9rt-2vbn", "h3wd-8fza", "p6ly-q1ce", "x5gu-n7sk"],
     "_sample_note": "two-step verification"},
    {"email": "viewer@ruvo.example", "full_name": "Vera Viewer", "is_superuser": False,
     "is_active": True, "_password": "ruvo-viewer", "_sample_note": "viewer of one organisation"},
    {"email": "lena.kraus@nordhafen.example", "full_name": "Lena Kraus", "is_superuser": False,
     "is_active": True, "_password": None},
    {"email": "marco.bianchi@alpinepharma.example", "full_name": "Marco Bianchi",
     "is_superuser": False, "is_active": True, "_password": None},
    {"email": "j.novak@alpinepharma.example", "full_name": "   ", "is_superuser": False,
     "is_active": True, "_password": None},
    {"email": "former.employee@nordhafen.example", "full_name": "Frank Former",
     "is_superuser": False, "is_active": False, "_password": "ruvo-inactive"},
    {"email": "visitor@demo.ruvo.example", "full_name": "Demo Visitor", "is_superuser": False,
     "is_active": True, "_password": None, "_demo_visitor": True},
]
for u in USERS:
    u["id"] = new_id()
    u["created_at_ago_min"] = rng.randint(20, 400) * 24 * 60
    u["totp_enabled"] = "_totp_secret" in u
users_out = [dict(id=u.pop("id"), **u) for u in USERS]
U = {u["email"]: u for u in users_out}

# The role presets and the permission mask each grants on the whole
# organisation (1 read, 2 create, 4 update, 8 delete); the server keeps the
# same table (routes_access.cpp).
ROLES = {"admin": 15, "operator": 7, "readonly": 1}
permissions = []


def grant(email, org, role):
    permissions.append({"id": new_id(), "organisation_id": org["id"], "user_id": U[email]["id"],
                        "email": email, "role": role, "resource_type": "organisation",
                        "resource_id": org["id"], "permission": ROLES[role]})


grant("operator@ruvo.example", ORGS[0], "operator")
grant("operator@ruvo.example", ORGS[1], "operator")
grant("operator@ruvo.example", ORGS[2], "admin")
grant("viewer@ruvo.example", ORGS[1], "readonly")
grant("lena.kraus@nordhafen.example", ORGS[0], "admin")
grant("marco.bianchi@alpinepharma.example", ORGS[1], "admin")
grant("j.novak@alpinepharma.example", ORGS[1], "operator")
grant("former.employee@nordhafen.example", ORGS[0], "operator")
grant("visitor@demo.ruvo.example", ORGS[0], "readonly")
grant("visitor@demo.ruvo.example", ORGS[1], "readonly")

# Catalog per organisation.
TEMPLATE_KINDS = [
    # name, type, min, max, unit, prefix
    ("Chilled 2–8 °C", "TEMPERATURE", 2.0, 8.0, "°C", "CHL"),
    ("Frozen −25 to −15 °C", "TEMPERATURE_DATALOGGER", -25.0, -15.0, "°C", "FRZ"),
    ("Ambient 15–25 °C", "SENSOR_TAG", 15.0, 25.0, "°C", "AMB"),
    ("Dry storage humidity", "HUMIDITY", 30.0, 60.0, "%RH", "HUM"),
    ("Returnable asset", "GENERIC", None, None, None, "AST"),
    ("Shelf label NFC", "NFC", None, None, None, "NFC"),
]
tag_templates, categories, skus = [], [], []


def gtin14(body):
    """The 13 digits with their GS1 check digit, padded to 14."""
    total = sum(int(d) * (3 if k % 2 == 0 else 1) for k, d in enumerate(reversed(body)))
    return (body + str((10 - total % 10) % 10)).zfill(14)


for org in ORGS[:2]:
    for i, (name, ttype, lo, hi, unit, prefix) in enumerate(TEMPLATE_KINDS):
        if org is ORGS[1] and ttype == "NFC":
            continue
        sensor = unit is not None
        tag_templates.append({
            "id": new_id(), "organisation_id": org["id"], "name": name, "tag_type": ttype,
            "min_threshold": lo, "max_threshold": hi, "unit": unit, "is_default": i == 0,
            "auto_discovery_name_prefix": f"{org['_prefix']}-{prefix}-",
            "alert_on_high_temperature": sensor and unit == "°C",
            "alert_on_low_temperature": sensor and unit == "°C",
            "alert_on_low_battery": True, "alert_on_tamper": ttype in ("GENERIC", "NFC"),
        })
    for i, cname in enumerate(["Pallets", "Cold boxes", "Freezers", "Vehicles", "Returnables"]):
        categories.append({"id": new_id(), "organisation_id": org["id"], "name": cname,
                           "is_default": i == 0})
    base = "4012345" if org is ORGS[0] else "7612345"
    for i, label in enumerate(["Insulated box 40 l", "Euro pallet sensor kit", "Vaccine shipper",
                               "Freezer logger", "Humidity card"]):
        skus.append({"id": new_id(), "organisation_id": org["id"], "value": gtin14(f"{base}{i + 1:05d}"),
                     "label": label, "is_default": i == 0})

# Readers. The reader form offers the models FX7500, FX9600 and AR; "Yard
# gate" has another one, and its clock runs seven minutes ahead.
READER_SPECS = [
    # organisation, name, model, desired state, observed state, role,
    # last MQTT contact in minutes ago (None: never; negative: in the future)
    (0, "Dock gate 1", "FX9600", "INVENTORY", "INVENTORY", "COLLECTOR", 0.5),
    (0, "Cold room A", "FX7500", "INVENTORY", "CONFIGURATION", "MONITOR", 2),
    (0, "Freezer hall", "FX7500", "STANDBY", "STANDBY", "MONITOR", 95),
    (0, "Van 07 (mobile)", "AR", "INVENTORY", "ERROR", "COLLECTOR", 60 * 26),
    (0, "Yard gate", "Impinj R700", "INVENTORY", "INVENTORY", "INITIALIZER", -7),
    (0, "Cross-dock north", "FX9600", "DATADUMP", "DATADUMP", "INVENTORY", 3),
    (0, "Returns desk", "AR", "STANDBY", "", "", None),
    (1, "Receiving bay", "FX7500", "INVENTORY", "INVENTORY", "INITIALIZER", 1),
    (1, "Quarantine store", "FX9600", "MAINTENANCE", "MAINTENANCE", "INVENTORY", None),
]
readers = []
for n, (oi, name, model, desired, observed, role, ago) in enumerate(READER_SPECS):
    org = ORGS[oi]
    lat, lon = org["_city"]
    readers.append({
        "id": new_id(), "organisation_id": org["id"], "name": name, "device_model": model,
        "desired_state": desired, "observed_state": observed, "role": role,
        "mac_address": None if name in ("Van 07 (mobile)", "Returns desk")
        else "00:16:25:%02X:%02X:%02X" % (0x10 + n, rng.randrange(256), rng.randrange(256)),
        "lat": round(lat + rng.uniform(-0.01, 0.01), 6), "lon": round(lon + rng.uniform(-0.015, 0.015), 6),
        "firmware_version": pick(["7.6.0.240", "8.1.1", "3.10.22"]),
        "ip_address": f"10.{20 + oi}.4.{30 + n}",
        "mqtt_last_seen_ago_min": ago,
        # Online readers keep reporting while the server runs.
        "_heartbeat_s": int(ago * 60) if ago is not None and ago < 5 else None,
        # The status command reports the uptime since then; a reboot resets it.
        "_booted_at_ago_min": None if ago is None else max(ago, 0) + rng.randint(2, 40) * 24 * 60,
    })
readers_of = {o["id"]: [r for r in readers if r["organisation_id"] == o["id"]] for o in ORGS}


def minutes_ago(reader):
    return reader["mqtt_last_seen_ago_min"]


def seen_readers(org, online_only):
    return [r for r in readers_of[org["id"]]
            if minutes_ago(r) is not None and (not online_only or minutes_ago(r) < 5)]


# Tags: about sixty of every type and lifecycle state, and a few made for
# the screens: a tag with more readings than the chart's "All" loads and a
# long silence among them, sensor tags without thresholds or with only a
# high one, a tag never seen, a state outside the ten and a tag without any.
# The organisation with thousands of tags gets the rest at start (see
# "generated_tags" below).
STATES_SENSOR = ["LOGGING"] * 9 + ["ARMED"] * 2 + ["READY"] * 2 + ["ALERT"] * 3 + ["FINISHED", "SLEEP",
                                                                                     "BAP_MODE", "INVALID"]
STATES_PLAIN = ["READY", "STANDBY", "NEW", "SLEEP", "STANDBY", "READY", "INVALID"]
ACTIVE = ("LOGGING", "ALERT", "ARMED")
CHIPS = {"TEMPERATURE": ["EM4325", "SL900A"], "TEMPERATURE_DATALOGGER": ["SL900A", "RF430FRL152H"],
         "SENSOR_TAG": ["RF430FRL152H", "EM4325"], "HUMIDITY": ["SL900A"],
         "GENERIC": ["Impinj Monza R6", "NXP UCODE 8"], "NFC": ["NTAG 213", "NTAG 216"]}
BUILDINGS = {0: ["Warehouse North", "Warehouse South", "Cross-dock"],
             1: ["GDP Store 1", "GDP Store 2"]}
PEOPLE = [None, None, "Lena Kraus", "Marco Bianchi", "Shift B", "Fleet team"]
# Battery of the semi-passive sensor tags in millivolts; below 2800 is low.
BATTERY_MV = [3300, 3240, 3180, 3100, 3020, 2960, 2880, 2810, 2800, 2790, 2650, 2480]
COUNTS = {0: [("TEMPERATURE", 9), ("TEMPERATURE_DATALOGGER", 5), ("SENSOR_TAG", 4), ("HUMIDITY", 4),
              ("GENERIC", 7), ("NFC", 5)],
          1: [("TEMPERATURE", 9), ("TEMPERATURE_DATALOGGER", 5), ("SENSOR_TAG", 4), ("HUMIDITY", 4),
              ("GENERIC", 4)]}
tags = []


def template_of(org, ttype):
    return next(t for t in tag_templates if t["organisation_id"] == org["id"] and t["tag_type"] == ttype)


def make_tag(oi, ttype, state, k, **given):
    org = ORGS[oi]
    tpl = template_of(org, ttype)
    lat0, lon0 = org["_city"]
    sensor = tpl["unit"] is not None
    # A tag is seen through a reader that was itself heard from then.
    reader = pick(seen_readers(org, state in ACTIVE))
    ago = pick([1, 2, 3, 5, 8, 12, 20, 35, 50, 90]) if state in ACTIVE else pick([45, 180, 600, 1500, 4000])
    ago = max(ago, minutes_ago(reader) + 1)
    placed = rng.random() > 0.12
    tag = {
        "id": new_id(), "organisation_id": org["id"],
        "name": f"{tpl['auto_discovery_name_prefix']}{len(tags) + 1:03d}",
        "epcid": "E2801170%016X" % rng.getrandbits(64), "tag_type": ttype, "state": state, "unit": tpl["unit"],
        "battery_status": pick(BATTERY_MV) if sensor else None,
        "min_threshold": tpl["min_threshold"], "max_threshold": tpl["max_threshold"],
        "alert_active": state == "ALERT", "reading_count": 0,
        "last_seen_at_ago_min": ago, "last_seen_by_reader_name": reader["name"],
        "last_seen_by_reader_id": reader["id"],
        "chip_type": pick(CHIPS[ttype]),
        "sku": pick([s["value"] for s in skus if s["organisation_id"] == org["id"]]) if k % 3 else None,
        "category": pick([c["name"] for c in categories if c["organisation_id"] == org["id"]]),
        "enabled": not (state == "INVALID" and k % 2 == 0),
        "description": f"{tpl['name']} tag" if k % 2 == 0 else None,
        "serial_number": f"SN-{org['_prefix']}-{rng.randint(100000, 999999)}",
        "location_building": pick(BUILDINGS[oi]), "location_floor": str(rng.randint(0, 2)),
        "location_zone": pick(["A", "B", "C", "Dock"]), "location_room": None if k % 4 else f"R{rng.randint(1, 40)}",
        "assigned_to": pick(PEOPLE),
        "acquisition_date": f"202{rng.randint(3, 6)}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}",
        "asset_value": rnd(12, 480, 2), "asset_status": pick(["in_service"] * 4 + ["maintenance", "retired"]),
        "notes": None if k % 5 else "Checked at the last audit.",
        "last_lat": round(lat0 + rng.uniform(-0.02, 0.02), 6) if placed else None,
        "last_lon": round(lon0 + rng.uniform(-0.03, 0.03), 6) if placed else None,
        "passport_template_id": None, "passport_locked": False,
    }
    if sensor:
        lo, hi = tpl["min_threshold"], tpl["max_threshold"]
        mid, span = (lo + hi) / 2, (hi - lo)
        # The server makes the readings from this at start: a daily wave with
        # noise, ending when the tag was last seen.
        tag["_reading_profile"] = {
            "base": round(mid + rng.uniform(-0.15, 0.15) * span, 2),
            "swing": round(span * rng.uniform(0.1, 0.3), 2),
            "noise": round(span * 0.03, 2),
            "interval_min": pick([20, 30, 45, 60]),
            "days": 3,
            # Readings past a threshold, for tags that show an alert.
            "excursions": 3 if state == "ALERT" else pick([0, 0, 0, 1]),
        }
    for key, value in given.items():
        if key in tag or key.endswith("_ago_min") or key == "_reading_profile":
            tag[key] = value
        else:
            raise KeyError(key)
    tags.append(tag)
    return tag


for oi in (0, 1):
    for ttype, count in COUNTS[oi]:
        sensor = template_of(ORGS[oi], ttype)["unit"] is not None
        for k in range(count):
            make_tag(oi, ttype, pick(STATES_SENSOR if sensor else STATES_PLAIN), k)

# Logs every two minutes for a week and a half: more readings than the
# chart's "All" (4096) asks for, with six silent hours (a power cut) a day ago.
showcase = make_tag(0, "TEMPERATURE", "ALERT", 0, name="Vaccine fridge 3", battery_status=3020,
                    last_seen_at_ago_min=1, description="Pharmacy fridge, dock level",
                    _reading_profile={"base": 5.0, "swing": 1.3, "noise": 0.12, "interval_min": 2,
                                      "days": 7.5, "excursions": 9, "excursion_length": 7,
                                      "gap": {"ago_h": 20, "hours": 6}})
make_tag(0, "SENSOR_TAG", "LOGGING", 1, name="Office ambient probe", min_threshold=None, max_threshold=None,
         _reading_profile={"base": 21.5, "swing": 1.8, "noise": 0.15, "interval_min": 15, "days": 4,
                           "excursions": 0})
make_tag(0, "TEMPERATURE_DATALOGGER", "LOGGING", 2, name="Blast freezer door", min_threshold=None,
         _reading_profile={"base": -19.0, "swing": 2.0, "noise": 0.3, "interval_min": 10, "days": 3,
                           "excursions": 2})
make_tag(0, "GENERIC", "NEW", 3, name="Pallet tag (unregistered)", last_seen_at_ago_min=None,
         last_seen_by_reader_name=None, last_seen_by_reader_id=None, last_lat=None, last_lon=None,
         description=None, assigned_to=None, notes=None, asset_value=None)
make_tag(1, "TEMPERATURE", "RETIRED", 4, name="Legacy logger (state RETIRED)", last_seen_at_ago_min=60 * 24 * 40,
         enabled=False, _reading_profile={"base": 5.5, "swing": 1.0, "noise": 0.1, "interval_min": 60,
                                          "days": 3, "excursions": 0})
make_tag(1, "GENERIC", None, 5, name="Unlabelled crate")

# Alerts: open ones for tags in ALERT (some imported without a trigger
# time), resolved ones elsewhere, low batteries.
alerts = []


def add_alert(tag, alert_type, triggered, resolved=None, acknowledged=None, value=None, threshold=None,
              severity="warning"):
    alerts.append({
        "id": new_id(), "tag_id": tag["id"], "organisation_id": tag["organisation_id"],
        "alert_type": alert_type, "triggered_at_ago_min": triggered, "resolved_at_ago_min": resolved,
        "acknowledged_at_ago_min": acknowledged, "trigger_value": value, "threshold_value": threshold,
        "severity": severity,
    })


add_alert(showcase, "high_temperature", 40, value=9.6, threshold=8.0, severity="critical")
add_alert(showcase, "low_temperature", None, value=1.2, threshold=2.0)
add_alert(showcase, "power_loss", 60 * 26, resolved=60 * 20, value=None, threshold=None, severity="critical")
add_alert(showcase, "high_temperature", 60 * 50, resolved=60 * 49, acknowledged=60 * 49 + 30, value=8.9,
          threshold=8.0)
add_alert(showcase, "door_open", None, resolved=60 * 72, severity=None)
for k, tag in enumerate(tags):
    if "_reading_profile" not in tag or tag is showcase or tag["max_threshold"] is None:
        continue
    n = 2 if tag["state"] == "ALERT" else pick([0, 0, 1])
    for j in range(n):
        high = rng.random() < 0.7 or tag["min_threshold"] is None
        threshold = tag["max_threshold"] if high else tag["min_threshold"]
        trig_ago = rng.randint(30, 60 * 70)
        open_alert = tag["state"] == "ALERT" and j == 0
        add_alert(tag, ("high_temperature" if high else "low_temperature") if tag["unit"] == "°C"
                  else ("high_humidity" if high else "low_humidity"),
                  trig_ago, resolved=None if open_alert else max(trig_ago - rng.randint(10, 240), 1),
                  acknowledged=None if open_alert or j % 2 else max(trig_ago - 5, 1),
                  value=round(threshold + (1.3 if high else -1.1), 1), threshold=threshold,
                  severity=pick(["critical", "warning"]) if open_alert else "warning")
    if tag["state"] == "ALERT" and k % 2 == 0:
        add_alert(tag, "probe_disconnected", None, severity="critical")
for tag in tags:
    if tag["battery_status"] is not None and tag["battery_status"] < 2800:
        add_alert(tag, "low_battery", rng.randint(60, 2000), value=tag["battery_status"], threshold=2800,
                  severity="info")

# Events: what readers saw happen to tags over the last three days. The event
# log shows the first of "tag_name", "name" and "epcid" in the data that is
# not null, or the tag id; the data varies so every case shows up.
EVENT_NAMES = ["detected", "detected", "detected", "reading_uploaded", "state_changed", "moved",
               "battery_low", "alert_triggered", "alert_resolved", "configured"]
SUBTITLE_KEYS = ["tag_name"] * 9 + ["name"] * 3 + ["epcid"] * 3 + ["none"] * 2 + ["no_data", "empty"]
events = []
for _ in range(320):
    tag = pick([t for t in tags if t["last_seen_by_reader_id"] is not None])
    reader = pick(seen_readers(next(o for o in ORGS if o["id"] == tag["organisation_id"]), False))
    name = pick(EVENT_NAMES)
    data = {"reader_id": reader["id"], "reader_name": reader["name"], "rssi": rng.randint(-72, -38)}
    keys = pick(SUBTITLE_KEYS)
    if keys == "tag_name":
        data = {"tag_name": tag["name"], **data}
    elif keys == "name":
        data = {"tag_name": None, "name": tag["name"], **data}
    elif keys == "epcid":
        data = {"epcid": tag["epcid"], **data}
    elif keys == "empty":
        data = {"tag_name": "", **data}
    if name == "state_changed":
        data.update({"from": pick(["READY", "ARMED", "STANDBY"]), "to": tag["state"]})
    elif name == "battery_low":
        data.update({"battery": tag["battery_status"]})
    placed = tag["last_lat"] is not None and rng.random() > 0.1
    events.append({
        "id": new_id(), "tag_id": tag["id"], "organisation_id": tag["organisation_id"],
        "tag_name": tag["name"], "epcid": tag["epcid"], "event": name,
        "lat": tag["last_lat"] if placed else 0.0, "lon": tag["last_lon"] if placed else 0.0,
        "timestamp_ago_min": rng.randint(1, 3 * 24 * 60), "data": None if keys == "no_data" else data,
    })
# The fridge's silence in its readings, as its reader saw it.
fridge_reader = next(r for r in readers if r["id"] == showcase["last_seen_by_reader_id"])
for name, ago in [("power_lost", 60 * 26), ("power_restored", 60 * 20)]:
    events.append({
        "id": new_id(), "tag_id": showcase["id"], "organisation_id": showcase["organisation_id"],
        "tag_name": showcase["name"], "epcid": showcase["epcid"], "event": name,
        "lat": showcase["last_lat"] or 0.0, "lon": showcase["last_lon"] or 0.0, "timestamp_ago_min": ago,
        "data": {"tag_name": showcase["name"], "reader_id": fridge_reader["id"],
                 "reader_name": fridge_reader["name"]},
    })
events.sort(key=lambda e: e["timestamp_ago_min"])

# The organisation with thousands of tags: the server adds them at start,
# with their alerts, events and readings, up to "total" (the tags above
# included). Deterministic from "seed"; times relative to the start.
# Positions: depots across northern Europe weighted by "weight" and spread
# over "radius_km", tags on the road anywhere in "in_transit", a dense
# cluster in one cold store, tags without a position and tags at exactly
# 0, 0 (a reader that sends no fix).
generated_tags = [{
    "organisation_id": ORGS[0]["id"],
    "total": 4500,
    "seed": 4500,
    "events_per_tag": 0.25,
    "sites": [
        {"name": "Warehouse North", "lat": 53.5413, "lon": 9.9666, "radius_km": 3.0, "weight": 26},
        {"name": "Cross-dock", "lat": 53.5370, "lon": 10.0800, "radius_km": 1.5, "weight": 10},
        {"name": "Depot Bremen", "lat": 53.0793, "lon": 8.8017, "radius_km": 4.0, "weight": 9},
        {"name": "Depot Hannover", "lat": 52.3759, "lon": 9.7320, "radius_km": 4.0, "weight": 8},
        {"name": "Depot Berlin", "lat": 52.5200, "lon": 13.4050, "radius_km": 6.0, "weight": 9},
        {"name": "Depot Kiel", "lat": 54.3233, "lon": 10.1228, "radius_km": 3.0, "weight": 4},
        {"name": "Depot Copenhagen", "lat": 55.6761, "lon": 12.5683, "radius_km": 5.0, "weight": 6},
        {"name": "Depot Gdańsk", "lat": 54.3520, "lon": 18.6466, "radius_km": 4.0, "weight": 5},
        {"name": "Depot Rotterdam", "lat": 51.9244, "lon": 4.4777, "radius_km": 5.0, "weight": 6},
    ],
    "in_transit": {"south": 51.5, "north": 55.5, "west": 4.5, "east": 18.5, "weight": 8},
    "cluster": {"name": "Cold store Waltershof", "lat": 53.5290, "lon": 9.9280, "radius_m": 250, "count": 700},
    "unplaced": 160,
    "at_zero": 12,
    "assignees": ["Lena Kraus", "Shift A", "Shift B", "Fleet team"],
}]

reader_commands = []
for _ in range(40):
    reader = pick(readers)
    kind = pick(["inventory", "inventory", "status", "config", "reboot"])
    # A reader never heard from answers nothing.
    ok = rng.random() > 0.15 and minutes_ago(reader) is not None
    reader_commands.append({
        "id": new_id(), "reader_id": reader["id"], "organisation_id": reader["organisation_id"],
        "reader_name": reader["name"], "command_type": kind,
        "status": "completed" if ok else pick(["failed", "timeout"]) if minutes_ago(reader) is not None
        else "timeout",
        "requested_by": pick(["admin@ruvo.example", "operator@ruvo.example"]),
        "created_at_ago_min": rng.randint(5, 6 * 24 * 60),
        "result": {"tags_seen": rng.randint(0, 40)} if ok and kind == "inventory" else None,
    })
# A long history for the first dock gate, so its log pages (50 at a time):
# lower-case statuses of every kind, results that are text, objects or
# nothing, and a few older records that name their kind or time by other
# keys. Drawn from a generator of its own, so the data after it stays as
# it was.
history_rng = random.Random(20261216)
dock_gate = readers[0]
for n in range(130):
    kind = history_rng.choice(["inventory", "inventory", "status", "config", "reboot"])
    status = history_rng.choice(["completed"] * 6 + ["failed", "timeout", "running", "pending"])
    if status != "completed":
        result = {"error": "reader did not answer in 30 s"} if status in ("failed", "timeout") else None
    elif kind == "inventory":
        result = {"tags_seen": history_rng.randint(0, 60), "antennas": [1, 2],
                  "duration_s": round(history_rng.uniform(0.5, 9.5), 1)}
    elif kind == "status":
        result = {"uptime_s": history_rng.randint(600, 900000), "cpu": {"load": 0.4, "temp_c": 51.0}}
    elif kind == "reboot":
        result = "Reboot requested"
    else:
        result = None
    record = {
        "id": str(uuid.UUID(int=history_rng.getrandbits(128), version=4)),
        "reader_id": dock_gate["id"], "organisation_id": dock_gate["organisation_id"],
        "reader_name": dock_gate["name"], "command_type": kind, "status": status,
        "requested_by": history_rng.choice(["admin@ruvo.example", "operator@ruvo.example"]),
        "created_at_ago_min": 30 + n * 37,
        "result": result,
    }
    if n >= 124:
        # Records of an older firmware: "command" and "timestamp".
        record["command"] = record.pop("command_type")
        record["timestamp_ago_min"] = record.pop("created_at_ago_min")
    reader_commands.append(record)
reader_commands.sort(key=lambda c: c.get("created_at_ago_min", 10 ** 9))

# Product passports.
manufacturers, representatives, dpp_records, passport_templates = [], [], [], []
for oi, org in enumerate(ORGS[:2]):
    for i, (name, city, site) in enumerate([("ThermoPack Industries", "Bremen", "thermopack.example"),
                                            ("Polarbox Sp. z o.o.", "Gdańsk", "polarbox.example")]):
        manufacturers.append({"id": new_id(), "organisation_id": org["id"], "name": name,
                              "address": f"Industriestraße {rng.randint(1, 90)}, {city}",
                              "email": f"compliance@{site}", "phone": f"+49 421 {rng.randint(100000, 999999)}",
                              "website": f"https://{site}", "is_default": i == 0})
    representatives.append({"id": new_id(), "organisation_id": org["id"],
                            "name": "EU Compliance Partners B.V.", "address": "Keizersgracht 100, Amsterdam",
                            "email": "rep@eucompliance.example", "phone": "+31 20 555 0100",
                            "website": None, "is_default": True})
    org_skus = [s for s in skus if s["organisation_id"] == org["id"]]
    for i, sku in enumerate(org_skus[:4]):
        dpp_records.append({
            "id": new_id(), "organisation_id": org["id"], "gs1_sku": sku["value"],
            "product_description": sku["label"],
            "product_manufacturer_id": manufacturers[-1 - (i % 2)]["id"],
            "product_representative_id": representatives[-1]["id"] if i % 2 == 0 else None,
            "co2e_kg": rnd(0.4, 18.0, 2), "co2e_methodology": pick(["ISO 14067", "GHG Protocol Product"]),
            "repairability_score": rng.randint(3, 9), "repairability_notes": None if i % 2 else "Lid and seal replaceable.",
        })
    for i, (name, primary, accent, font, bind) in enumerate([
            ("Standard passport", "#1E3A5F", "#34A1DD", "Inter", None),
            ("Cold chain passport", "#0F4C5C", "#5BBCE6", "Roboto", "TEMPERATURE_DATALOGGER")]):
        passport_templates.append({
            "id": new_id(), "organisation_id": org["id"], "name": name, "logo_url": None,
            "primary_color": primary, "accent_color": accent, "font_family": font, "is_default": i == 0,
            "auto_bind_tag_type": bind, "auto_bind_chip_manufacturer": "NXP" if i == 1 and oi == 0 else None,
        })
# Edge cases of the passport screens, with ids of their own stream so that
# everything generated above and below stays as it was.
edge_rng = random.Random("passport-edges")


def edge_id():
    return str(uuid.UUID(int=edge_rng.getrandbits(128), version=4))


org0 = ORGS[0]["id"]
manufacturers.append({"id": edge_id(), "organisation_id": org0, "name": "Kältetechnik Nord GmbH",
                      "address": None, "email": "", "phone": None, "website": "https://kaeltenord.example",
                      "is_default": False})
dpp_records.append({
    "id": edge_id(), "organisation_id": org0, "gs1_sku": "04012345000093",
    "product_description": "Returned crate (maker left the catalog)",
    "product_manufacturer_id": edge_id(), "product_representative_id": None,
    "co2e_kg": 12.0, "co2e_methodology": None, "repairability_score": None, "repairability_notes": None,
})
dpp_records.append({
    "id": edge_id(), "organisation_id": org0, "gs1_sku": "04012345000109",
    "product_description": None, "product_manufacturer_id": None, "product_representative_id": None,
    "co2e_kg": None, "co2e_methodology": None, "repairability_score": 0, "repairability_notes": None,
})
for name, primary, accent, bind in [("Legacy passport", "#abc", "not-a-colour", "RFID_LEGACY"),
                                    ("Draft passport", "12#3456", "#1234567", None)]:
    passport_templates.append({
        "id": edge_id(), "organisation_id": org0, "name": name, "logo_url": None,
        "primary_color": primary, "accent_color": accent, "font_family": None, "is_default": False,
        "auto_bind_tag_type": bind, "auto_bind_chip_manufacturer": None,
    })

for tag in tags[:6]:
    tpl = next(p for p in passport_templates if p["organisation_id"] == tag["organisation_id"])
    tag["passport_template_id"] = tpl["id"]
    tag["passport_locked"] = tag is tags[0]

# Access administration.
api_tokens = [
    {"id": new_id(), "name": "ERP integration", "token_prefix": "ruvo_pat_3f9a",
     "scopes": [{"resource_type": "tag", "permission": 3}, {"resource_type": "reader", "permission": 1}],
     "user_id": U["admin@ruvo.example"]["id"], "created_at_ago_min": 60 * 24 * 90,
     "expires_at_ago_min": -60 * 24 * 275, "last_used_at_ago_min": 14},
    {"id": new_id(), "name": "Grafana read-only", "token_prefix": "ruvo_pat_b21c",
     "scopes": [{"resource_type": "tag_reading", "permission": 1}],
     "user_id": U["admin@ruvo.example"]["id"], "created_at_ago_min": 60 * 24 * 30,
     "expires_at_ago_min": None, "last_used_at_ago_min": 3},
    {"id": new_id(), "name": "Old import script", "token_prefix": "ruvo_pat_77e0", "scopes": [],
     "user_id": U["operator@ruvo.example"]["id"], "created_at_ago_min": 60 * 24 * 200,
     "expires_at_ago_min": 60 * 24 * 20, "last_used_at_ago_min": None},
]
ip_bans = [
    {"id": new_id(), "ip_address": "203.0.113.57", "reason": "auto: 12 failed sign-ins in 300 s",
     "banned_at_ago_min": 42, "banned_until_ago_min": -18, "created_by": None},
    {"id": new_id(), "ip_address": "198.51.100.23", "reason": "Credential stuffing", "banned_at_ago_min": 60 * 30,
     "banned_until_ago_min": None, "created_by": "admin@ruvo.example"},
    {"id": new_id(), "ip": "192.0.2.200", "reason": "Manual ban from the dashboard", "banned_at_ago_min": 5,
     "banned_until_ago_min": -55, "created_by": "admin@ruvo.example"},
    {"id": new_id(), "ip_address": "2001:db8::7", "reason": "auto: 8 failed sign-ins in 300 s",
     "banned_at_ago_min": 200, "banned_until_ago_min": -40, "created_by": None},
]
ip_ban_settings = {"attempts_threshold": 8, "window_seconds": 300, "ban_seconds": 3600}
two_sv_settings = {"enabled": True, "enforcement": "optional"}

AGENTS = ["RUVO Dashboard/0.9 (Windows 10)", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)",
          "python-requests/2.31", "RUVO Dashboard/0.9 (Linux)"]
auth_events = []
# More than two pages of 50, so the audit offers "Load more".
for _ in range(130):
    u = pick(users_out[:5])
    kind = pick(["login_success"] * 5 + ["login_failed", "login_failed", "2sv_verified", "2sv_failed", "logout",
                 "auth.token.refresh"])
    auth_events.append({
        "id": new_id(), "event_type": kind, "user_id": u["id"] if kind != "login_failed" or rng.random() < 0.5 else None,
        "email": u["email"], "ip_address": pick(["10.20.4.11", "10.21.7.2", "192.0.2.44", "203.0.113.57"]),
        "user_agent": pick(AGENTS), "success": kind in ("login_success", "2sv_verified", "logout"),
        "created_at_ago_min": rng.randint(1, 14 * 24 * 60),
    })
auth_events.sort(key=lambda e: e["created_at_ago_min"])
sessions = []
for i in range(60):
    u = pick(users_out[:5])
    started = rng.randint(30, 10 * 24 * 60)
    ended = i % 3 == 2
    sessions.append({
        "id": new_id(), "user_id": u["id"], "email": u["email"],
        "ip_address": pick(["10.20.4.11", "10.21.7.2", "192.0.2.44"]), "user_agent": pick(AGENTS),
        "created_at_ago_min": started, "last_seen_at_ago_min": max(started - rng.randint(5, 600), 1),
        "expires_at_ago_min": started - 8 * 24 * 60,
        "ended_at_ago_min": max(started - 120, 1) if ended else None,
        "revoked_at_ago_min": max(started - 120, 1) if ended and i == 2 else None,
        "active": not ended,
    })

demo = {"enabled": True, "purge_interval_hours": 4, "visitor_cap": 50,
        "last_purge_at_ago_min": 95, "next_purge_at_ago_min": -145,
        "stats": {"visitors_today": 17, "sessions_active": 0, "purges_total": 212}}
demo_purge_log = []
for i in range(8):
    demo_purge_log.append({"id": new_id(), "purged_at_ago_min": 95 + i * 240,
                           "records_deleted": rng.randint(0, 140), "trigger": "manual" if i == 3 else "schedule"})

licenses = [
    {"id": new_id(), "key": "RUVO-ENT-7Q4M-2KXD", "customer_name": "Nordhafen Cold Chain GmbH",
     "customer_email": "it@nordhafen.example", "product": "RUVO Enterprise", "status": "active",
     "max_tags": 5000, "is_trial": False, "is_subscription": True,
     "created_at_ago_min": 60 * 24 * 120, "expires_at_ago_min": -60 * 24 * 245},
    {"id": new_id(), "key": "RUVO-PRO-9H2B-LL3C", "customer_name": "Alpine Pharma Logistics AG",
     "customer_email": "ops@alpinepharma.example", "product": "RUVO Professional", "status": "active",
     "max_tags": 1000, "is_trial": False, "is_subscription": False,
     "created_at_ago_min": 60 * 24 * 300, "expires_at_ago_min": None},
    {"id": new_id(), "key": "RUVO-TRL-4D8S-0PAX", "customer_name": None,
     "customer_email": "eval@freshfoods.example", "product": "RUVO Professional", "status": "trial",
     "max_tags": 50, "is_trial": True, "is_subscription": False,
     "created_at_ago_min": 60 * 24 * 9, "expires_at_ago_min": -60 * 24 * 5},
    {"id": new_id(), "key": "RUVO-PRO-1A1A-OLD0", "customer_name": "Hanse Frost KG",
     "customer_email": "admin@hansefrost.example", "product": "RUVO Professional", "status": "expired",
     "max_tags": 250, "is_trial": False, "is_subscription": True,
     "created_at_ago_min": 60 * 24 * 500, "expires_at_ago_min": 60 * 24 * 135},
]
# Enough further records that the licence list pages (100 a page) more than twice,
# drawn from a generator of their own so that the records after them stay as they were.
lrng = random.Random(20261216)


def lpick(seq):
    return seq[lrng.randrange(len(seq))]


LICENCE_CUSTOMERS = ["Baltic Reefer Lines", "Cold Harbour Foods", "Isar Medical Supply", "Polar Parcel Co",
                     "Rhein Frischdienst", "Tauern Vaccines", "Westfjord Seafood", "Zugspitze Dairy"]
for i in range(216):
    status = lpick(["active"] * 6 + ["trial", "expired", "revoked"])
    enterprise = i % 7 == 0
    licenses.append({
        "id": str(uuid.UUID(int=lrng.getrandbits(128), version=4)), "key": "RUVO-%s-%04d-%s" % ("ENT" if enterprise else "PRO", 2000 + i,
                                                      "".join(lpick("ABCDEFGHJKLMNPQRSTUVWXYZ23456789") for _ in range(4))),
        "customer_name": "%s %d" % (lpick(LICENCE_CUSTOMERS), i + 1) if i % 11 else None,
        "customer_email": "licence%03d@customer.example" % (i + 1),
        "product": "RUVO Enterprise" if enterprise else "RUVO Professional", "status": status,
        "max_tags": lpick([50, 100, 250, 500, 1000, 5000]) if i % 13 else None,
        "is_trial": status == "trial", "is_subscription": i % 3 == 0,
        "created_at_ago_min": 60 * 24 * lrng.randint(10, 700),
        "expires_at_ago_min": (60 * 24 * lrng.randint(1, 200) if status == "expired"
                               else None if i % 5 == 0 else -60 * 24 * lrng.randint(5, 400)),
    })
license_requests = [
    {"id": new_id(), "name": "Sofia Lindqvist", "email": "sofia@nordicpharma.example",
     "product": "RUVO Professional", "mac_address": "00:16:25:A1:0F:3C", "requested_max_tags": 500,
     "status": "pending", "created_at_ago_min": 300},
    {"id": new_id(), "name": None, "email": "ops@quickship.example", "product": "RUVO Enterprise",
     "mac_address": "00:16:25:B7:44:90", "requested_max_tags": 10000, "status": "pending",
     "created_at_ago_min": 60 * 26},
    {"id": new_id(), "name": "Pieter de Vries", "email": "pieter@koelhuis.example",
     "product": "RUVO Professional", "mac_address": None, "requested_max_tags": 100, "status": "pending",
     "created_at_ago_min": 60 * 24 * 3},
    # A fractional tag limit: the approval has to correct it before it can be sent.
    {"id": str(uuid.UUID(int=lrng.getrandbits(128), version=4)), "name": "Lena Brandt", "email": "lena@frostwerk.example", "product": "RuvoDroid",
     "mac_address": "00:16:25:C3:19:E2", "requested_max_tags": 10.5, "status": "pending",
     "created_at_ago_min": 60 * 24 * 4},
]

# Alpine Pharma's SKU catalog is long enough to scroll, and one entry has no
# label. Drawn from a source of their own and added last, so nothing made
# before them changes.
sku_rng = random.Random(7612345)
SKU_KINDS = ["Vial tray", "Blister carton", "Insulin pen box", "Cold box 12 l", "Pallet shipper"]
for i in range(40):
    skus.append({"id": str(uuid.UUID(int=sku_rng.getrandbits(128), version=4)), "organisation_id": ORGS[1]["id"],
                 "value": gtin14(f"7612345{i + 100:05d}"),
                 "label": None if i == 7 else f"{SKU_KINDS[i % len(SKU_KINDS)]} – batch {i // len(SKU_KINDS) + 1}",
                 "is_default": False})

for org in ORGS:
    org["created_at_ago_min"] = rng.randint(300, 700) * 24 * 60
    del org["_prefix"]
    org["_center"] = list(org.pop("_city"))

# Templates the dashboard did not write: a type outside the six codes, no
# type at all, and one without thresholds, unit or prefix (last, so the ids
# above stay as they were).
for name, ttype, lo, hi, unit, prefix in [
    ("Legacy pallet beacon", "BLE_BEACON", -30.0, 70.0, "°C", "NH-BLE-"),
    ("Imported, untyped", None, None, 40.0, None, ""),
    ("Bare minimum", "GENERIC", None, None, None, None),
]:
    tag_templates.append({
        "id": new_id(), "organisation_id": ORGS[0]["id"], "name": name, "tag_type": ttype,
        "min_threshold": lo, "max_threshold": hi, "unit": unit, "is_default": False,
        "auto_discovery_name_prefix": prefix,
        "alert_on_high_temperature": None, "alert_on_low_temperature": None,
        "alert_on_low_battery": False, "alert_on_tamper": None,
    })

# A token with more scopes than a row shows, and masks the screens must
# read in every spelling: 7 (read, create, update), 14 and the text "15".
# Added last, so the seeded ids above stay as they were.
api_tokens.append(
    {"id": new_id(), "name": "Warehouse robot fleet", "token_prefix": "ruvo_pat_c0d8",
     "scopes": [{"resource_type": t, "permission": p} for t, p in [
         ("tag", 7), ("reader", 14), ("tag_reading", "15"), ("tag_event", 1), ("tag_template", 3),
         ("item", 9), ("session", 13), ("organisation", 1)]],
     "user_id": U["admin@ruvo.example"]["id"], "created_at_ago_min": 60 * 24 * 12,
     "expires_at_ago_min": -60 * 24 * 353, "last_used_at_ago_min": 61})

# Sensor calibrations, shown only through the database browser: whole
# numbers written as floats (2.0), nested objects and lists with nulls in
# them, and a key some rows leave out. Enough rows for three pages of the
# first organisation. Their own generator, so the ids above stay.
cal_rng = random.Random("sensor-calibrations")


def cal_id():
    return str(uuid.UUID(int=cal_rng.getrandbits(128), version=4))


sensor_calibrations = []
for oi, count in ((0, 120), (1, 15)):
    org_tags = [t for t in tags if t["organisation_id"] == ORGS[oi]["id"]]
    for k in range(count):
        tag = org_tags[k % len(org_tags)]
        row = {
            "id": cal_id(),
            "organisation_id": ORGS[oi]["id"],
            "tag_id": tag["id"],
            "sensor": tag["name"],
            "gain": [2.0, 1.0, 1.5, 0.98][k % 4],
            "offset_c": round(cal_rng.uniform(-0.8, 0.8), 2),
            "reference": {"unit": "\u00b0C", "value": [4.0, -18.0, 20.5][k % 3],
                          "source": None if k % 5 else "NIST-traceable"},
            "points": [0.0, 2.0, None if k % 7 == 0 else 8.0],
            "certified": k % 6 != 0,
            "calibrated_at_ago_min": 60 * 24 * (k % 90) + k,
        }
        if k % 4 == 1:
            row["notes"] = None
        elif k % 4 == 2:
            row["notes"] = "Re-checked after door alarm"
        sensor_calibrations.append(row)

fixture = {
    "server": {"version": "1.8.2", "issuer": "RUVO Sample"},
    "organisations": ORGS,
    "users": users_out,
    "permissions": permissions,
    "tag_templates": tag_templates,
    "tag_categories": categories,
    "tag_skus": skus,
    "tags": tags,
    "generated_tags": generated_tags,
    "alerts": alerts,
    "events": events,
    "readers": readers,
    "reader_commands": reader_commands,
    "manufacturers": manufacturers,
    "representatives": representatives,
    "dpp_records": dpp_records,
    "passport_templates": passport_templates,
    "api_tokens": api_tokens,
    "ip_bans": ip_bans,
    "ip_ban_settings": ip_ban_settings,
    "two_sv_settings": two_sv_settings,
    "auth_events": auth_events,
    "sessions": sessions,
    "demo": demo,
    "demo_purge_log": demo_purge_log,
    "licenses": licenses,
    "license_requests": license_requests,
    "sensor_calibrations": sensor_calibrations,
}

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture.json")
with open(out, "w", encoding="utf-8") as f:
    json.dump(fixture, f, ensure_ascii=False, indent=1)
    f.write("\n")
print(f"wrote {out}: {len(tags)} tags (the server adds {generated_tags[0]['total'] - sum(t['organisation_id'] == generated_tags[0]['organisation_id'] for t in tags)}), {len(readers)} readers, {len(events)} events, {len(alerts)} alerts")
