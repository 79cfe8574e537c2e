#!/usr/bin/python3
"""The user's service manager for tests: owns org.freedesktop.systemd1 on the session bus and
keeps transient units and the user's unit files the way systemd does as far as the alarm's timer
sees it. Prints "ready" once it owns the name.

    fake_service_manager.py [--refuse-wake]

--refuse-wake: a timer with WakeSystem=true fails at its start, after the call was taken, as
systemd before 254 fails for a user's manager ("Failed with result 'resources'").

Unit files are read from ${XDG_CONFIG_HOME:-~/.config}/systemd/user at Reload, as systemd's
daemon-reload does (only the keys a timer needs); EnableUnitFiles and DisableUnitFiles make and
remove the link in timers.target.wants and fail, as systemd does, for a unit without a file;
RestartUnit starts a unit loaded from a file, NoSuchUnit otherwise; SetEnvironment is recorded.

What systemd does and this keeps: StartTransientUnit refuses a name that is still loaded
(UnitExists); a stopped unit leaves only once the manager idles (here 50 ms later), a failed one
only with CollectMode=inactive-or-failed; jobs end after the call's reply, and JobRemoved goes
out only while some client has called Subscribe.

The extra interface org.tockwell.TestServiceManager answers Calls(), the calls that the asking
connection made, oldest first, as (method, parameters); AllCalls(), everyone's, as (sender,
method, parameters), for a test that drives another process; and Timers(), the loaded timer
units as (name, state, calendar event).
"""
import os
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.systemd1.Manager">
    <method name="StartTransientUnit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="a(sv)" direction="in"/><arg type="a(sa(sv))" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="StopUnit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="RestartUnit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="Reload"/>
    <method name="SetEnvironment"><arg type="as" direction="in"/></method>
    <method name="EnableUnitFiles">
      <arg type="as" direction="in"/><arg type="b" direction="in"/><arg type="b" direction="in"/>
      <arg type="b" direction="out"/><arg type="a(sss)" direction="out"/>
    </method>
    <method name="DisableUnitFiles">
      <arg type="as" direction="in"/><arg type="b" direction="in"/>
      <arg type="a(sss)" direction="out"/>
    </method>
    <method name="Subscribe"/>
    <signal name="JobRemoved">
      <arg type="u"/><arg type="o"/><arg type="s"/><arg type="s"/>
    </signal>
  </interface>
  <interface name="org.tockwell.TestServiceManager">
    <method name="Calls"><arg type="a(sv)" direction="out"/></method>
    <method name="AllCalls"><arg type="a(ssv)" direction="out"/></method>
    <method name="Timers"><arg type="a(sss)" direction="out"/></method>
  </interface>
</node>
"""
PATH = "/org/freedesktop/systemd1"
MANAGER = "org.freedesktop.systemd1.Manager"
IDLE_MS = 50

refuse_wake = "--refuse-wake" in sys.argv[1:]
calls = []  # (sender, method, parameters)
units = {}  # name -> {"state": ..., "properties": {...}}
subscribers = set()
next_job = 1
bus = None


def job_removed(job_id, job, unit, result):
    if subscribers:
        bus.emit_signal(None, PATH, MANAGER, "JobRemoved",
                        GLib.Variant("(uoss)", (job_id, job, unit, result)))


def collect_later(name):
    def collect():
        # A unit with a file stays loaded until a reload finds the file gone.
        if name in units and units[name]["state"] in ("inactive", "failed") and \
                not units[name]["properties"].get("FromFile"):
            del units[name]
        return False
    GLib.timeout_add(IDLE_MS, collect)


def collectable(name):
    state = units[name]["state"]
    mode = units[name]["properties"].get("CollectMode", "inactive")
    return state == "inactive" or (state == "failed" and mode == "inactive-or-failed")


def new_job():
    global next_job
    job_id = next_job
    next_job += 1
    return job_id, f"{PATH}/job/{job_id}"


def start(invocation, name, properties, aux):
    for unit in [name] + [aux_name for aux_name, _ in aux]:
        if unit in units:
            invocation.return_dbus_error(
                "org.freedesktop.systemd1.UnitExists",
                f"Unit {unit} was already loaded or has a fragment file.")
            return
    units[name] = {"state": "activating", "properties": dict(properties)}
    for aux_name, aux_properties in aux:
        units[aux_name] = {"state": "inactive", "properties": dict(aux_properties)}
        collect_later(aux_name)
    job_id, job = new_job()
    invocation.return_value(GLib.Variant("(o)", (job,)))

    def run():
        if name not in units:
            return False
        fails = refuse_wake and units[name]["properties"].get("WakeSystem", False)
        units[name]["state"] = "failed" if fails else "active"
        if fails and collectable(name):
            collect_later(name)
        job_removed(job_id, job, name, "failed" if fails else "done")
        return False
    GLib.idle_add(run)


def unit_folder():
    config = os.environ.get("XDG_CONFIG_HOME") or os.path.expanduser("~/.config")
    return os.path.join(config, "systemd", "user")


def read_unit_file(path):
    properties = {}
    calendars = []
    with open(path, encoding="utf-8") as file:
        for line in file:
            key, _, value = line.strip().partition("=")
            if key == "OnCalendar":
                calendars.append(("OnCalendar", value))
            elif key == "WakeSystem":
                properties["WakeSystem"] = value == "true"
            elif key:
                properties[key] = value
    properties["TimersCalendar"] = calendars
    properties["FromFile"] = True
    return properties


def reload(invocation):
    folder = unit_folder()
    on_disk = set()
    if os.path.isdir(folder):
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and name.endswith((".timer", ".service")):
                on_disk.add(name)
                unit = units.setdefault(name, {"state": "inactive", "properties": {}})
                unit["properties"] = read_unit_file(path)
    for name in list(units):
        if units[name]["properties"].get("FromFile") and name not in on_disk and \
                units[name]["state"] in ("inactive", "failed"):
            del units[name]
    invocation.return_value(None)


def link_path(name):
    return os.path.join(unit_folder(), "timers.target.wants", name)


def enable(invocation, names):
    changes = []
    for name in names:
        target = os.path.join(unit_folder(), name)
        if not os.path.isfile(target):
            invocation.return_dbus_error("org.freedesktop.DBus.Error.FileNotFound",
                                         f"Unit file {name} does not exist.")
            return
        link = link_path(name)
        if not os.path.islink(link):
            os.makedirs(os.path.dirname(link), exist_ok=True)
            os.symlink(target, link)
            changes.append(("symlink", link, target))
    invocation.return_value(GLib.Variant("(ba(sss))", (False, changes)))


def disable(invocation, names):
    changes = []
    for name in names:
        if not os.path.isfile(os.path.join(unit_folder(), name)):
            invocation.return_dbus_error("org.freedesktop.DBus.Error.FileNotFound",
                                         f"Unit file {name} does not exist.")
            return
        link = link_path(name)
        if os.path.islink(link):
            os.remove(link)
            changes.append(("unlink", link, ""))
    invocation.return_value(GLib.Variant("(a(sss))", (changes,)))


def restart(invocation, name):
    if name not in units or not units[name]["properties"].get("FromFile"):
        invocation.return_dbus_error("org.freedesktop.systemd1.NoSuchUnit",
                                     f"Unit {name} not found.")
        return
    units[name]["state"] = "activating"
    job_id, job = new_job()
    invocation.return_value(GLib.Variant("(o)", (job,)))

    def run():
        if name not in units:
            return False
        fails = refuse_wake and units[name]["properties"].get("WakeSystem", False)
        units[name]["state"] = "failed" if fails else "active"
        job_removed(job_id, job, name, "failed" if fails else "done")
        return False
    GLib.idle_add(run)


def stop(invocation, name):
    if name not in units:
        invocation.return_dbus_error("org.freedesktop.systemd1.NoSuchUnit",
                                     f"Unit {name} not loaded.")
        return
    if units[name]["state"] != "failed":
        units[name]["state"] = "inactive"
    job_id, job = new_job()
    invocation.return_value(GLib.Variant("(o)", (job,)))
    if collectable(name):
        collect_later(name)
    GLib.idle_add(lambda: job_removed(job_id, job, name, "done") and False)


def call(connection, sender, path, interface, method, args, invocation):
    if interface == MANAGER:
        calls.append((sender, method, args))
    if method == "StartTransientUnit":
        name, _, properties, aux = args.unpack()
        start(invocation, name, properties, aux)
    elif method == "RestartUnit":
        restart(invocation, args[0])
    elif method == "Reload":
        reload(invocation)
    elif method == "SetEnvironment":
        invocation.return_value(None)
    elif method == "EnableUnitFiles":
        enable(invocation, args[0])
    elif method == "DisableUnitFiles":
        disable(invocation, args[0])
    elif method == "StopUnit":
        stop(invocation, args[0])
    elif method == "Subscribe":
        subscribers.add(sender)
        invocation.return_value(None)
    elif method == "Calls":
        # D-Bus has no empty structure: a call without arguments shows an empty array.
        mine = [(method, parameters if parameters.n_children() else GLib.Variant("av", []))
                for who, method, parameters in calls if who == sender]
        invocation.return_value(GLib.Variant("(a(sv))", (mine,)))
    elif method == "AllCalls":
        every = [(who, method, parameters if parameters.n_children() else GLib.Variant("av", []))
                 for who, method, parameters in calls]
        invocation.return_value(GLib.Variant("(a(ssv))", (every,)))
    elif method == "Timers":
        timers = []
        for name, unit in sorted(units.items()):
            if name.endswith(".timer"):
                calendars = unit["properties"].get("TimersCalendar", [])
                timers.append((name, unit["state"], ";".join(event for _, event in calendars)))
        invocation.return_value(GLib.Variant("(a(sss))", (timers,)))


def name_lost_by_subscriber(connection, sender, path, interface, signal, args):
    _, _, new_owner = args.unpack()
    if not new_owner:
        subscribers.discard(args[0])


def bus_ready(connection, name):
    global bus
    bus = connection
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    for interface in node.interfaces:
        connection.register_object(PATH, interface, call, None, None)
    connection.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus",
                                "NameOwnerChanged", "/org/freedesktop/DBus", None,
                                Gio.DBusSignalFlags.NONE, name_lost_by_subscriber)


def acquired(connection, name):
    print("ready", flush=True)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.systemd1",
                 Gio.BusNameOwnerFlags.DO_NOT_QUEUE, bus_ready, acquired,
                 lambda connection, name: loop.quit())
loop.run()
